// The stored session record and the page's arguments: their text rules, the strict readers
// that decode them into wiped buffers, and the compact JSON writers of the record and of the
// reply to vault_get.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/secure.hpp"

namespace qb::vault {

// Built or accepted records are 1 to this many bytes long.
inline constexpr std::size_t k_max_record_bytes = 16384;
inline constexpr std::size_t k_max_token_bytes = 8192;
inline constexpr std::size_t k_max_id_characters = 128;
inline constexpr std::uint8_t k_record_version = 1;

// 1 to 8,192 bytes, each an ASCII letter or digit, "-", "." or "_".
bool passes_token_rule(std::string_view token);
// Not empty, at most 128 characters (scalar values of valid UTF-8), none in U+0000..U+001F or
// U+007F..U+009F.
bool passes_id_rule(std::string_view id);

struct PutArgs {
    SecureString token;
    SecureString user_id;
    SecureString school_id;
};

struct Record {
    std::uint8_t v = 0;
    SecureString token;
    SecureString user_id;
    SecureString school_id;
    std::uint64_t saved_at = 0;
};

// The command's whole argument value is null, an empty array or an empty object.
bool is_no_args(std::span<const std::byte> value);

// An object with exactly token, user_id and school_id, or an array of these three texts; the
// token must pass its rule (the ids are checked later, by the command).
std::optional<PutArgs> read_put_args(std::span<const std::byte> value);

// A record object with exactly v, token, user_id, school_id and saved_at, or a five-element
// array in that order, with nothing but white space after it; the token must pass its rule.
// Checking v and the ids is left to the caller.
std::optional<Record> read_record(std::span<const std::byte> blob);

// {"v":1,"token":…,"user_id":…,"school_id":…,"saved_at":…} with no white space.
SecureBytes build_record(std::string_view token, std::string_view user_id,
                         std::string_view school_id, std::uint64_t saved_at);

// The reply of vault_get: {"token":…,"user_id":…,"school_id":…,"saved_at":…}.
SecureBytes build_get_response(const Record& record);

}  // namespace qb::vault
