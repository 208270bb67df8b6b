// The push plugin `quillbrook-push`: the device's push token, the notification permission
// status, a subscription channel and an on/off switch. This platform has no push service, so
// `get_token` and `status` report "unsupported" with no token, and `subscribe`, `unsubscribe`
// and `set_enabled` check their arguments and the window, then do nothing and succeed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "webhost/json.hpp"
#include "webhost/plugin.hpp"

namespace qb::push {

// The plugin's registered state; it holds nothing, so that every command has a state to resolve.
struct PushState {};

enum class PushStatus { Granted, Denied, Unsupported, Unavailable, Disabled };

std::string_view push_status_name(PushStatus status);

struct PushReceipt {
    PushStatus status = PushStatus::Unsupported;
    std::optional<std::string> token;
};

// {"status": …} followed by "token" only when there is one.
webhost::OrderedJson to_json(const PushReceipt& receipt);

inline constexpr std::string_view k_push_window_refusal = "Push is unavailable to this window";

// The device's push service, asked by method name ("getToken", "status").
PushReceipt platform_push_call(std::string_view method);

// Fails with the window text unless the calling window is labelled "main".
Result<void> ensure_push_window(const webhost::Call& call);

// Starts a task for "get_token", "status", "subscribe", "unsubscribe" or "set_enabled" (compared
// in that order); false for any other name.
bool dispatch_push_command(webhost::App& app, webhost::Call& call);

// Registers `PushState` unless one is registered already.
Result<void> setup_push(webhost::App& app);

}  // namespace qb::push
