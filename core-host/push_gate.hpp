// The push gate: the outer command handler of the push plugin, which lets only its five commands
// through to the push dispatcher, and the plugin made of the two.
#pragma once

#include <string_view>

#include "core-host/push_commands.hpp"
#include "webhost/permissions.hpp"
#include "webhost/plugin.hpp"

namespace qb::push {

inline constexpr std::string_view k_unsupported_push_command = "Unsupported push command";

// An exact match (same length, same bytes) goes on to `dispatch_push_command` unchanged; any
// other name is refused with "Unsupported push command" and reported handled.
bool filter_push_command(webhost::App& app, webhost::Call& call);

// One allow and one deny permission per command, and no default set.
webhost::PermissionManifest push_permission_manifest();

// The plugin as start-up registers it: the push gate in front of the dispatcher.
webhost::Plugin make_push_plugin();

}  // namespace qb::push
