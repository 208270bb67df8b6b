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

// For text decoded in pieces: the size that strict Base64 `text` decodes to, read from its length
// and padding alone (nothing when the length is not a multiple of 4).
std::optional<std::size_t> decoded_base64_size(std::string_view text);
// Decodes one piece of a longer text, cut after a multiple of 4 characters; only the `last`
// piece may end in padding. Writes into `out` and gives the number of bytes written, or nothing
// when the piece is not strict Base64 or `out` is too small.
std::optional<std::size_t> decode_base64_piece(std::string_view piece, bool last,
                                               std::span<std::byte> out);

std::string encode_base64(std::span<const std::byte> bytes);

}  // namespace qb::platform
