// The file broker's generations: an unsigned 64-bit counter that travels, both ways, as decimal
// text of 1 to 20 digits without a sign or a leading zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::core {

// Nothing when `text` is not exactly such a text of a 64-bit value ("0" included).
std::optional<std::uint64_t> parse_operation_generation(std::string_view text);

std::string format_generation(std::uint64_t generation);

}  // namespace qb::core
