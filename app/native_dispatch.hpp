// The application's own command handler: routes the native_* commands to their brokers.
#pragma once

#include "webhost/application.hpp"

namespace qb::app {

// True for each of the application's command names, whatever the command's outcome; false for
// any other name (the framework then answers that the command was not found).
bool dispatch_native_command(webhost::App& app, webhost::Call& call);

}  // namespace qb::app
