// The push gate: the outer command handler of the push plugin, which lets only its five commands
// through to the push dispatcher.
#pragma once

#include <array>
#include <string_view>

#include "webhost/plugin.hpp"

namespace qb::push {

inline constexpr std::array<std::string_view, 5> k_push_commands = {
    "get_token", "status", "subscribe", "unsubscribe", "set_enabled"};
inline constexpr std::string_view k_unsupported_push_command = "Unsupported push command";

// An exact match (same length, same bytes) goes on to `dispatch_push_command` unchanged; any
// other name is refused with "Unsupported push command" and reported handled.
bool filter_push_command(webhost::App& app, webhost::Call& call);

}  // namespace qb::push
