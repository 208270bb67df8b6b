// The push gate: the outer command handler of the push plugin, which lets only its five commands
// through to the push dispatcher.
#pragma once

#include <array>
#include <string_view>

#include "webhost/permissions.hpp"
#include "webhost/plugin.hpp"

namespace qb::push {

enum class PushCommand { GetToken, Status, Subscribe, Unsubscribe, SetEnabled };

struct PushCommandRow {
    std::string_view name;
    PushCommand command;
};

// The plugin's commands, in the order in which a call's name is compared with them; the
// plugin's manifest is made from this table.
inline constexpr auto k_push_commands = std::to_array<PushCommandRow>({
    {"get_token", PushCommand::GetToken},
    {"status", PushCommand::Status},
    {"subscribe", PushCommand::Subscribe},
    {"unsubscribe", PushCommand::Unsubscribe},
    {"set_enabled", PushCommand::SetEnabled},
});
inline constexpr std::string_view k_unsupported_push_command = "Unsupported push command";

// An exact match (same length, same bytes) goes on to `dispatch_push_command` unchanged; any
// other name is refused with "Unsupported push command" and reported handled.
bool filter_push_command(webhost::App& app, webhost::Call& call);

// One allow and one deny permission per command, and no default set.
webhost::PermissionManifest push_permission_manifest();

}  // namespace qb::push
