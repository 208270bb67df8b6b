/*
 * Turns UUID text into 16 bytes and back, with one digit parser under all the id rules. parse_uuid
 * picks the spelling by length and strips braces or prefix, and parse_digits does the reading. The
 * version and nil tests then work on the bytes, so letter case matters only where the text itself
 * is compared. No state is kept between calls.
 */
#include "core/common/uuid.hpp"

#include <cstddef>
#include <span>

#include "base/fatal.hpp"
#include "base/hex.hpp"
#include "platform/random.hpp"

namespace qb::core {
namespace {

constexpr std::size_t k_hyphenated_length = 36;
constexpr std::string_view k_urn_prefix = "urn:uuid:";

// Exactly 32 hexadecimal digits, optionally with hyphens at the four places of the 8-4-4-4-12
// form (all or none).
std::optional<UuidBytes> parse_digits(std::string_view text, bool hyphenated) {
    // The caller must pass exactly 32 characters, or 36 when hyphenated: the length is not tested
    // here and the text is indexed unchecked.
    UuidBytes bytes{};
    std::size_t position = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A hyphen is due before bytes 4, 6, 8 and 10, which are text positions 8, 13, 18 and 23.
        if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
            if (text[position] != '-') {
                return std::nullopt;
            }
            ++position;
        }
        const int high = hex_value(text[position]);
        const int low = hex_value(text[position + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The digits "4f" give 4 * 16 + 15 = 79, which is 0x4f.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        position += 2;
    }
    return bytes;
}

bool is_version_4(const UuidBytes& bytes) {
    // The version is the high half of byte 6, the first digit of the third group.
    return (bytes[6] >> 4U) == 4;
}

}  // namespace

std::optional<UuidBytes> parse_uuid(std::string_view text) {
    // The four accepted lengths, 32, 36, 38 and 45, all differ, so the size alone selects the
    // form.
    switch (text.size()) {
        case 32:
            return parse_digits(text, false);
        case k_hyphenated_length:
            return parse_digits(text, true);
        case k_hyphenated_length + 2:
            if (text.front() != '{' || text.back() != '}') {
                return std::nullopt;
            }
            return parse_digits(text.substr(1, k_hyphenated_length), true);
        case k_hyphenated_length + k_urn_prefix.size():
            if (!text.starts_with(k_urn_prefix)) {
                return std::nullopt;
            }
            return parse_digits(text.substr(k_urn_prefix.size()), true);
        default:
            return std::nullopt;
    }
}

bool is_uuid_v4(std::string_view text) {
    const auto bytes = parse_uuid(text);
    return bytes && is_version_4(*bytes);
}

bool is_canonical_uuid_v4(std::string_view text) {
    const auto bytes = parse_uuid(text);
    // Writing the bytes out again and comparing rejects upper case, braces, the prefix and missing
    // hyphens in one test.
    return bytes && is_version_4(*bytes) && canonical_uuid(*bytes) == text;
}

std::optional<UuidBytes> parse_export_family_id(std::string_view text) {
    if (text.size() != k_hyphenated_length) {
        return std::nullopt;
    }
    auto bytes = parse_digits(text, true);
    if (!bytes || *bytes == UuidBytes{}) {
        return std::nullopt;
    }
    return bytes;
}

std::string canonical_uuid(const UuidBytes& bytes) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(k_hyphenated_length);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += k_digits[bytes[i] >> 4U];
        text += k_digits[bytes[i] & 0x0FU];
    }
    return text;
}

std::string new_ticket() {
    UuidBytes bytes{};
    if (!platform::fill_random(std::as_writable_bytes(std::span(bytes)))) {
        // getrandom fails only on a kernel without it; nothing can be handed out safely then.
        fatal("the system random source failed");
    }
    // Keeps the low half and sets the version digit: 0xab becomes 0x4b.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0FU) | 0x40U);
    // Sets the top two bits to 10, the standard variant: 0xff becomes 0xbf.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3FU) | 0x80U);
    return canonical_uuid(bytes);
}

}  // namespace qb::core
