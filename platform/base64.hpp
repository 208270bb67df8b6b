// Standard Base64 (RFC 4648, section 4), strict: the 64-character alphabet, "=" padding always
// present, no white space or line breaks, and the unused bits of the last character zero. So every
// byte sequence has exactly one accepted spelling, and anything else is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qb::platform {

// The decoded bytes, or nothing when `text` is not strict Base64. The empty text decodes to no
// bytes.
std::optional<std::vector<std::byte>> decode_base64(std::string_view text);

std::string encode_base64(std::span<const std::byte> bytes);

}  // namespace qb::platform
