/*
 * Converts generations to decimal text and back, accepting only the form that format_generation
 * itself writes.
 */
#include "core/files/generation.hpp"

#include <charconv>
#include <limits>

namespace qb::core {

std::optional<std::uint64_t> parse_operation_generation(std::string_view text) {
    constexpr std::size_t k_max_digits = 20;
    if (text.empty() || text.size() > k_max_digits || text.front() == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so nothing wraps. The maximum is 18446744073709551615: after
        // 1844674407370955161 a 5 still fits, while a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::string format_generation(std::uint64_t generation) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), generation).ptr;
    return std::string(digits, end);
}

}  // namespace qb::core
