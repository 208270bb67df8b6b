// The application's own command handler: routes the native_* commands to their brokers.
#pragma once

#include <optional>
#include <string_view>

#include "webhost/application.hpp"

namespace qb::app {

// True for each of the application's command names, whatever the command's outcome; false for
// any other name (the framework then answers that the command was not found).
bool dispatch_native_command(webhost::App& app, webhost::Call& call);

// How the framework takes a call of one of the application's commands before its body is read:
// how many bytes of arguments it takes and whether it is answered on the main thread, in order;
// nothing for a name it does not have.
std::optional<webhost::CommandIntake> native_command_intake(std::string_view name);

}  // namespace qb::app
