/*
 * Answers the push plugin's commands on a platform without a push service. dispatch_push_command
 * looks the name up in the command table, moves the call into shared ownership and spawns a task;
 * there run_push_command checks the state, the arguments and the window, and its result resolves
 * or rejects the call. setup_push has to register the state before commands arrive, since a
 * command that finds none fails. Of the commands that pass the checks, the two queries return a
 * receipt and the others null.
 */
#include "core-host/native_push_plugin.hpp"

#include "core-host/push_commands.hpp"
#include "webhost/application.hpp"
#include "webhost/args.hpp"
#include "webhost/channel.hpp"
#include "webhost/command_table.hpp"
#include "webhost/main_window.hpp"

namespace qb::push {
namespace {

// One command, in the fixed order: the state, the page's arguments, the window rule, the work.
Result<webhost::OrderedJson> run_push_command(PushCommand command,
                                              const std::shared_ptr<PushState>& state,
                                              webhost::Call& call) {
    const std::string_view name = call.command();
    if (!state) {
        return fail("command `" + std::string(name)
                    + "` needs the state `push`, which is not registered");
    }
    std::optional<webhost::Channel> channel;
    if (command == PushCommand::Subscribe || command == PushCommand::Unsubscribe
        || command == PushCommand::SetEnabled) {
        QB_TRY_ASSIGN(const webhost::Json* args, call.args());
        if (command == PushCommand::Subscribe) {
            QB_TRY_ASSIGN(const std::string text, webhost::arg_string(*args, name, "onEvent"));
            QB_TRY_ASSIGN(channel, webhost::parse_channel(text, call.window(), name, "onEvent"));
        } else if (command == PushCommand::Unsubscribe) {
            // Read only for its error: a bad argument fails the call, and a good value is dropped.
            QB_TRY(webhost::arg_u64(*args, name, "channelId"));
        } else {
            QB_TRY(webhost::arg_bool(*args, name, "enabled"));
        }
    }
    // The result is kept instead of tried at once, so that the channel is released first on either
    // outcome. The arguments were parsed above, so a call with a bad argument from the wrong
    // window reports the argument.
    auto window_allowed = ensure_push_window(call);
    // The subscription channel lives only as long as the call: nothing is ever sent on it.
    channel.reset();
    QB_TRY(window_allowed);
    switch (command) {
        case PushCommand::GetToken:
            return to_json(platform_push_call("getToken"));
        case PushCommand::Status:
            return to_json(platform_push_call("status"));
        case PushCommand::Subscribe:
        case PushCommand::Unsubscribe:
        case PushCommand::SetEnabled:
            break;
    }
    return webhost::OrderedJson(nullptr);
}

}  // namespace

std::string_view push_status_name(PushStatus status) {
    switch (status) {
        case PushStatus::Granted:
            return "granted";
        case PushStatus::Denied:
            return "denied";
        case PushStatus::Unsupported:
            return "unsupported";
        case PushStatus::Unavailable:
            return "unavailable";
        case PushStatus::Disabled:
            return "disabled";
    }
    // Reached only by a value outside the enumerators, since the switch names all five.
    return "unsupported";
}

webhost::OrderedJson to_json(const PushReceipt& receipt) {
    webhost::OrderedJson json;
    json["status"] = std::string(push_status_name(receipt.status));
    if (receipt.token) {
        json["token"] = *receipt.token;
    }
    return json;
}

PushReceipt platform_push_call(std::string_view /*method*/) {
    return PushReceipt{PushStatus::Unsupported, std::nullopt};
}

Result<void> ensure_push_window(const webhost::Call& call) {
    // A call without a window is refused too, and testing that first keeps label() from being
    // reached through nothing.
    if (!call.window() || !webhost::is_main_window(call.window()->label())) {
        return fail(std::string(k_push_window_refusal));
    }
    return {};
}

bool dispatch_push_command(webhost::App& app, webhost::Call& call) {
    const PushCommandRow* command = webhost::find_command_row(k_push_commands, call.command());
    if (command == nullptr) {
        return false;
    }
    // The call is moved only after its name was found, so a false return leaves it intact for the
    // caller. The task shares ownership because it can outlive this function. A true return means
    // that the command was taken, not that it succeeded.
    auto shared = std::make_shared<webhost::Call>(std::move(call));
    app.runtime().spawn([command = command->command, state = app.state<PushState>(), shared] {
        auto answer = run_push_command(command, state, *shared);
        if (answer) {
            shared->resolve(*answer);
        } else {
            shared->reject_text(answer.error().message);
        }
    });
    return true;
}

Result<void> setup_push(webhost::App& app) {
    if (!app.states().contains<PushState>()) {
        // A state registered meanwhile stays as it is; only the first value is kept.
        static_cast<void>(app.manage(std::make_shared<PushState>()));
    }
    return {};
}

}  // namespace qb::push
