#include "webhost/plugins/dialog.hpp"

namespace qb::webhost {

// Registered under its name; its commands arrive with a later change.
Plugin make_dialog_plugin() { return Plugin{"dialog", std::nullopt, nullptr, nullptr}; }

}  // namespace qb::webhost
