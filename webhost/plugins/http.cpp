#include "webhost/plugins/http.hpp"

namespace qb::webhost {

// Registered under its name; its commands arrive with a later change.
Plugin make_http_plugin() { return Plugin{"http", std::nullopt, nullptr, nullptr}; }

}  // namespace qb::webhost
