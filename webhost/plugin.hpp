// A plugin: a name, an optional script for the page, an optional setup step that runs while the
// application is built, and the handler of its commands. The handler reports whether it took
// the call; a call it does not take is answered as not found.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/call.hpp"

namespace qb::webhost {

class App;

using SetupStep = std::function<Result<void>(App&)>;
using CommandHandler = std::function<bool(App&, Call&)>;

// What the framework must know of an application command before it reads the call's body: the
// most bytes of arguments the command takes (a longer body is read no further and handed over
// with Call::arguments_refusal() set, for the command to refuse with its argument text after
// its own earlier checks), and whether its handler runs in the order in which the calls came (a
// command answered on the main thread) or as soon as its arguments are in (one that only starts
// a task). Either way the handler runs on the main thread, with the arguments parsed.
struct CommandIntake {
    std::size_t max_arguments = 0;
    bool in_order = true;
};
// Nothing: the application does not take the name, which is answered as not found, unread.
using CommandLookup = std::function<std::optional<CommandIntake>(std::string_view name)>;

struct Plugin {
    std::string name;
    std::optional<std::string> page_script;
    SetupStep setup;
    CommandHandler handler;
};

// Answers a call with a failure whose value is `message` as a JSON string, and reports it handled.
inline bool reject_plugin_call(Call& call, std::string_view message) {
    call.reject_text(message);
    return true;
}

}  // namespace qb::webhost
