// Channels: a page creates one and sends it as the text "__CHANNEL__:" followed by its number;
// a command turns that text back into a channel to the calling page. A channel is released when
// the command no longer needs it.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/result.hpp"
#include "webhost/args.hpp"
#include "webhost/window.hpp"

namespace qb::webhost {

inline constexpr std::string_view k_channel_prefix = "__CHANNEL__:";

struct Channel {
    std::uint64_t id = 0;
    std::shared_ptr<Window> window;
};

// Fails with the framework's argument text when `text` is not a channel value.
inline Result<Channel> parse_channel(std::string_view text, std::shared_ptr<Window> window,
                                     std::string_view command, std::string_view key) {
    if (!text.starts_with(k_channel_prefix)) {
        return fail(argument_error(command, key, "the channel value is invalid"));
    }
    const std::string_view digits = text.substr(k_channel_prefix.size());
    Channel channel;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), channel.id);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
        return fail(argument_error(command, key, "the channel value is invalid"));
    }
    channel.window = std::move(window);
    return channel;
}

}  // namespace qb::webhost
