// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::core {

bool is_valid_utf8(std::span<const std::byte> bytes);
inline bool is_valid_utf8(std::string_view text) {
    return is_valid_utf8(std::as_bytes(std::span(text.data(), text.size())));
}

// The code points of `text`, or nothing when it is not valid UTF-8.
std::optional<std::u32string> decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view code_points);

}  // namespace qb::core
