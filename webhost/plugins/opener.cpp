#include "webhost/plugins/opener.hpp"

namespace qb::webhost {

// Registered under its name; its commands arrive with a later change.
Plugin make_opener_plugin() { return Plugin{"opener", std::nullopt, nullptr, nullptr}; }

}  // namespace qb::webhost
