// A small strict JSON reader. Texts are decoded straight into wiped buffers (a general JSON
// library keeps copies of what it reads that nobody wipes), with their escapes and UTF-8 checked.
// The vault reads its records with it: an object with exactly the expected keys, in any order
// and each once, or an array of exactly the expected values in their order. Readers of whole
// values (core/bounded_json) build on its words, numbers and texts.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "base/secure.hpp"

namespace qb {

class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    // A text value; validates the UTF-8 and the escapes. `out` is replaced.
    bool read_string(SecureString& out);
    // A non-negative integer without fraction or exponent that fits in 64 bits.
    bool read_unsigned(std::uint64_t& out);
    bool read_null();
    // One of the literal words "true", "false" and "null".
    bool read_word(std::string_view word);

    // Any JSON number. `integral` tells one written without fraction or exponent whose value
    // fits in 64 bits (`magnitude`, with `negative`); every number also has its `value`.
    struct Number {
        bool integral = false;
        bool negative = false;
        std::uint64_t magnitude = 0;
        double value = 0;
    };
    bool read_number(Number& out);

    // The next byte after white space, or '\0' at the end.
    char peek_next();

    // White space, then one expected character.
    bool consume(char c);
    // Only white space is left.
    bool at_end();

    struct Field {
        std::string_view name;
        std::function<bool(JsonReader&)> read;
    };
    // A record of `fields`, as an object or as an array (see above).
    bool read_record(std::span<const Field> fields);

  private:
    void skip_whitespace();
    bool peek(char c);
    bool read_escape(SecureString& out);
    bool read_utf8(SecureString& out);
    bool read_hex4(std::uint32_t& out);

    std::string_view m_text;
    std::size_t m_at = 0;
};

// Appends `code_point` as UTF-8.
void append_utf8(SecureString& out, std::uint32_t code_point);

// Overwrites the whole buffer of `text` with zeros and empties it.
void wipe_string(SecureString& text);

}  // namespace qb
