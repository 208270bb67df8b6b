// Operation ids and tickets. The page chooses operation ids; brokers hand out tickets. Three
// rules decide which id texts a broker accepts (see each function); the file broker then keeps
// the text exactly as sent and compares it byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::core {

using UuidBytes = std::array<std::uint8_t, 16>;

// Any standard spelling: 32 hexadecimal digits, the hyphenated 8-4-4-4-12 form, that form in
// braces, or "urn:uuid:" and that form; digits in either case. Nothing for anything else.
std::optional<UuidBytes> parse_uuid(std::string_view text);

// A standard spelling (above) whose version digit is 4; the variant bits are not checked.
bool is_uuid_v4(std::string_view text);

// Version 4, and spelled exactly as canonical_uuid() writes it.
bool is_canonical_uuid_v4(std::string_view text);

// The export family's rule: exactly 36 characters in the hyphenated form (either case), any
// version, not the nil UUID.
std::optional<UuidBytes> parse_export_family_id(std::string_view text);

// 36 characters, lower-case, hyphenated.
std::string canonical_uuid(const UuidBytes& bytes);

// A new random version-4 UUID in canonical form, from the system random source.
std::string new_ticket();

}  // namespace qb::core
