/*
 * Checks, decodes and encodes UTF-8. Validation and decoding share one strict step that reads a
 * code point and moves the offset past it, so both accept the same input; the first bad sequence
 * ends either with no partial result. Empty input is valid and decodes to an empty string.
 */
#include "core/common/utf8.hpp"

#include <cstdint>

namespace qb::core {
namespace {

// Decodes one code point at `bytes[at]`; advances `at`. Nothing when the sequence is invalid.
template <typename Byte>
std::optional<char32_t> next_code_point(std::span<const Byte> bytes, std::size_t& at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    char32_t value = 0;
    // The smallest value that needs this length. It exposes overlong forms: C0 80 decodes to 0,
    // below 0x80, and is refused.
    char32_t minimum = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        value = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        value = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        value = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Callers keep `at` below the size, so the subtraction cannot wrap. E2 82 at the end leaves 2
    // bytes where 3 are needed.
    if (bytes.size() - at < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto continuation = static_cast<std::uint8_t>(bytes[at + i]);
        if ((continuation & 0xC0U) != 0x80U) {
            return std::nullopt;
        }
        value = (value << 6U) | (continuation & 0x3FU);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    at += length;
    return value;
}

}  // namespace

bool is_valid_utf8(std::span<const std::byte> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Runs of ASCII, the common case of a CSV, go eight bytes at a time.
        while (at + 8 <= bytes.size()) {
            std::uint64_t block = 0;
            __builtin_memcpy(&block, bytes.data() + at, 8);
            // A set top bit in some byte means non-ASCII, whatever the byte order; the block is
            // then left to the single step below.
            if ((block & 0x8080808080808080ULL) != 0) {
                break;
            }
            at += 8;
        }
        // Input that ends exactly on a block, such as 16 ASCII bytes, leaves nothing for
        // next_code_point, which reads bytes[at] unchecked.
        if (at >= bytes.size()) {
            break;
        }
        if (!next_code_point(bytes, at)) {
            return false;
        }
    }
    return true;
}

std::optional<std::u32string> decode_utf8(std::string_view text) {
    const std::span<const char> bytes(text.data(), text.size());
    std::u32string out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto code_point = next_code_point(bytes, at);
        if (!code_point) {
            return std::nullopt;
        }
        out += *code_point;
    }
    return out;
}

std::string encode_utf8(std::u32string_view code_points) {
    std::string out;
    for (const char32_t c : code_points) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // The lead byte takes the bits above the low six: U+00E9 gives C3 (0xC0 | 3), then A9
            // (0x80 | 0x29).
            out += static_cast<char>(0xC0U | (c >> 6U));
            out += static_cast<char>(0x80U | (c & 0x3FU));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0U | (c >> 12U));
            out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
            out += static_cast<char>(0x80U | (c & 0x3FU));
        } else {
            out += static_cast<char>(0xF0U | (c >> 18U));
            out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
            out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
            out += static_cast<char>(0x80U | (c & 0x3FU));
        }
    }
    return out;
}

}  // namespace qb::core
