// Start-up: registers the broker states and plugins in their fixed order, builds the compiled-in
// context on a thread of its own, then builds and runs the application.
#pragma once

#include <functional>

#include "webhost/application.hpp"
#include "webhost/builder.hpp"

namespace qb::app {

// The shipped program's whole start-up. Never returns: the process ends with the event loop.
[[noreturn]] void run_application();

// What a test build may change around the same start-up. The shipped program uses the defaults.
struct StartupHooks {
    // The window system; by default WebKitGTK with the web view's data in the user's data folder.
    webhost::WindowSystemFactory window_system;
    // Runs after the fixed registrations and before the build, to add test-only plugins or
    // states (never to replace the fixed ones).
    std::function<void(webhost::Builder&)> extend;
    // Runs once the application is built, before its event loop starts.
    std::function<void(webhost::App&)> on_built;
    // Stands in for the context build, so that tests can make it fail.
    std::function<Result<webhost::Context>()> build_context;
};

// Hands `data` what the page's downloads are stored through (the real files) and where their
// blocking work runs (the runtime's workers), as every window system of the program takes them.
void hand_download_seams(platform::WebDataSpec& data);

// The same start-up with test hooks; returns the loop's exit code instead of ending the process.
int run_application_with(const StartupHooks& hooks);

}  // namespace qb::app
