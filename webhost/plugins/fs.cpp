#include "webhost/plugins/fs.hpp"

namespace qb::webhost {

// Registered under its name; its commands arrive with a later change.
Plugin make_fs_plugin() { return Plugin{"fs", std::nullopt, nullptr, nullptr}; }

}  // namespace qb::webhost
