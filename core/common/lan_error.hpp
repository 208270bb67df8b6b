// Every failure of the LAN commands: a code and its fixed message. Written with its keys in
// alphabetical order, as all error records are.
#pragma once

#include <string>
#include <string_view>

#include "webhost/json.hpp"

namespace qb::core {

struct LanError {
    std::string code;
    std::string message;
};

namespace lan_code {
inline constexpr std::string_view k_unsupported_platform = "UNSUPPORTED_PLATFORM";
inline constexpr std::string_view k_foreground_required = "FOREGROUND_REQUIRED";
inline constexpr std::string_view k_invalid_address = "INVALID_ADDRESS";
inline constexpr std::string_view k_network_unavailable = "NETWORK_UNAVAILABLE";
inline constexpr std::string_view k_network_changed = "NETWORK_CHANGED";
inline constexpr std::string_view k_local_network_denied = "LOCAL_NETWORK_DENIED";
inline constexpr std::string_view k_busy = "BUSY";
inline constexpr std::string_view k_invalid_operation = "INVALID_OPERATION";
inline constexpr std::string_view k_invalid_ticket = "INVALID_TICKET";
inline constexpr std::string_view k_cancelled = "CANCELLED";
inline constexpr std::string_view k_timeout = "TIMEOUT";
inline constexpr std::string_view k_invalid_capabilities = "INVALID_CAPABILITIES";
inline constexpr std::string_view k_http_rejected = "HTTP_REJECTED";
// The broker's lock is unusable; it has no message of its own.
inline constexpr std::string_view k_state_unavailable = "STATE_UNAVAILABLE";
}  // namespace lan_code

// The code's fixed message by exact, case-sensitive comparison; any other code keeps its own
// text and gets the generic message.
LanError lan_error_for_code(std::string_view code);

webhost::Json to_json(const LanError& error);

}  // namespace qb::core
