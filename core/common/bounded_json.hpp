// Whole JSON values from text that another party wrote: the system side's share replies and the
// share commands' request records. The reader refuses a key given twice in one object (a general
// JSON library keeps the last one silently), tells integers from numbers with a fraction or an
// exponent, and bounds the text's size and nesting before it builds anything. The bounded check
// then limits what a reply may hold before any field of it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "webhost/json.hpp"

namespace qb::core {

struct JsonTextLimits {
    std::size_t max_bytes = 0;
    // Containers may nest this deep; the top value is at depth 0.
    std::size_t max_depth = 0;
};

// The value, or nothing when the text is not one JSON value within `limits`. Integers without
// sign are held as unsigned numbers, negative ones as signed numbers, and anything written with
// a fraction or an exponent (or past 64 bits) as a floating-point number.
std::optional<webhost::Json> read_json_text(std::string_view text, JsonTextLimits limits);

// The walk over a reply: every value costs one unit of `budget`, every key and text its length
// in bytes; at most 16 members per container, keys of 64 bytes, texts of 1024 bytes, values
// nested 8 levels below the top.
bool bounded_json_ok(const webhost::Json& value, std::size_t depth, std::uint64_t& budget);

inline constexpr std::uint64_t k_reply_budget = 16'384;

// One walk with a fresh budget, as every share reply gets.
inline bool share_reply_within_bounds(const webhost::Json& value) {
    std::uint64_t budget = k_reply_budget;
    return bounded_json_ok(value, 0, budget);
}

}  // namespace qb::core
