// A plugin: a name, an optional script for the page, an optional setup step that runs while the
// application is built, and the handler of its commands. The handler reports whether it took
// the call; a call it does not take is answered as not found.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "webhost/call.hpp"

namespace qb::webhost {

class App;

using SetupStep = std::function<Result<void>(App&)>;
using CommandHandler = std::function<bool(App&, Call&)>;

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
