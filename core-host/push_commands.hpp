// The push plugin's commands: the one table that the gate lets through, the dispatcher runs and
// the manifest is made from.
#pragma once

#include <array>
#include <string_view>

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

}  // namespace qb::push
