/*
 * Reads JSON strictly, moving a cursor, m_at, through the text m_text without building a tree.
 * Callers ask for the value they expect, and a read returns false when the text does not match. A
 * failed read may already have moved the cursor or filled part of its output, so the caller should
 * give up on the whole text instead of trying another read. read_record() drives the reads of a
 * whole record through its fields, and at_end() tells whether anything but whitespace is left.
 * Decoded strings go into SecureString buffers.
 */
#include "base/strict_json.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/hex.hpp"

namespace qb {
namespace {

bool is_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// In UTF-16 a code point above 0xFFFF is written as two units, a high surrogate followed by a low
// one.
bool is_high_surrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Takes the code point as given and does not look for surrogates; read_escape() has joined or
// refused them before it calls this. For example, 0x20AC falls in the three-byte range and gives
// E2 82 AC.
void append_utf8(SecureString& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0U | (code_point >> 6U)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0U | (code_point >> 12U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    } else {
        out.push_back(static_cast<char>(0xF0U | (code_point >> 18U)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 12U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | ((code_point >> 6U) & 0x3FU)));
        out.push_back(static_cast<char>(0x80U | (code_point & 0x3FU)));
    }
}

void wipe_string(SecureString& text) {
    // The wipe covers the capacity, not just the size, because characters of an earlier, longer
    // text may still stand past the current end.
    wipe(text.data(), text.capacity());
    text.clear();
}

void JsonReader::skip_whitespace() {
    while (m_at < m_text.size() && is_whitespace(m_text[m_at])) {
        ++m_at;
    }
}

// Leaves the character itself unread, but the whitespace before it is passed even when the answer
// is false.
bool JsonReader::peek(char c) {
    skip_whitespace();
    return m_at < m_text.size() && m_text[m_at] == c;
}

bool JsonReader::consume(char c) {
    if (!peek(c)) {
        return false;
    }
    ++m_at;
    return true;
}

bool JsonReader::at_end() {
    skip_whitespace();
    return m_at == m_text.size();
}

bool JsonReader::read_null() {
    skip_whitespace();
    // substr() stops at the end of the text, so a final `nul` compares unequal instead of being
    // read past its end.
    if (m_text.substr(m_at, 4) != "null") {
        return false;
    }
    m_at += 4;
    return true;
}

// Looks only at the word's own length: reading `true` from `truely` succeeds and leaves the cursor
// at `ly`.
bool JsonReader::read_word(std::string_view word) {
    skip_whitespace();
    if (m_text.substr(m_at, word.size()) != word) {
        return false;
    }
    m_at += word.size();
    return true;
}

// Returns NUL at the end of the text. A NUL byte in the text looks the same, and at_end() tells
// the two apart.
char JsonReader::peek_next() {
    skip_whitespace();
    return m_at < m_text.size() ? m_text[m_at] : '\0';
}

// Checks the JSON number grammar by hand, then converts. `-12` gives value -12, negative, integral
// and magnitude 12, while `-12.5e1` gives value -125 and is not integral. The magnitude never
// includes the sign.
bool JsonReader::read_number(Number& out) {
    skip_whitespace();
    const std::size_t start = m_at;
    const auto digits = [this] {
        const std::size_t from = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            ++m_at;
        }
        return m_at - from;
    };
    out = Number{};
    out.negative = m_at < m_text.size() && m_text[m_at] == '-';
    if (out.negative) {
        ++m_at;
    }
    const std::size_t integer_start = m_at;
    const std::size_t integer_digits = digits();
    // Refuses a lone `-` and leading zeros: `0` passes, `01` does not.
    if (integer_digits == 0 || (integer_digits > 1 && m_text[integer_start] == '0')) {
        return false;
    }
    bool integral = true;
    if (m_at < m_text.size() && m_text[m_at] == '.') {
        ++m_at;
        integral = false;
        if (digits() == 0) {
            return false;
        }
    }
    if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
        ++m_at;
        integral = false;
        if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) {
            ++m_at;
        }
        if (digits() == 0) {
            return false;
        }
    }
    // strtod() needs a terminated string, hence the copy. It also accepts forms that JSON lacks,
    // such as hexadecimal, but the checks above let none of them get this far.
    const std::string written(m_text.substr(start, m_at - start));
    out.value = std::strtod(written.c_str(), nullptr);
    if (integral) {
        std::uint64_t magnitude = 0;
        for (std::size_t i = integer_start; i < integer_start + integer_digits; ++i) {
            const auto digit = static_cast<std::uint64_t>(m_text[i] - '0');
            // Tests before multiplying, so the sum cannot wrap. With 1844674407370955161 read so
            // far, a next digit 5 gives exactly UINT64_MAX and passes, while 6 is too much.
            if (magnitude > (UINT64_MAX - digit) / 10) {
                // An integer too large for 64 bits is still a valid number: it is returned through
                // `value` alone, and `magnitude` then holds only its leading digits. Use
                // `magnitude` only when `integral` is true.
                integral = false;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        out.magnitude = magnitude;
    }
    out.integral = integral;
    return true;
}

// Unlike read_number(), this refuses a value that does not fit in 64 bits. `out` is written only
// on success.
bool JsonReader::read_unsigned(std::uint64_t& out) {
    skip_whitespace();
    const std::size_t start = m_at;
    std::uint64_t value = 0;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
        const auto digit = static_cast<std::uint64_t>(m_text[m_at] - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
        ++m_at;
    }
    const std::size_t length = m_at - start;
    // A sign leaves the length at 0, so `-1` is refused here, as is `007`; a single `0` passes.
    if (length == 0 || (length > 1 && m_text[start] == '0')) {
        return false;
    }
    // A fraction or an exponent makes it a number of another type.
    if (m_at < m_text.size()
        && (m_text[m_at] == '.' || m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
        return false;
    }
    out = value;
    return true;
}

bool JsonReader::read_hex4(std::uint32_t& out) {
    // m_at never exceeds the text's size, so this subtraction cannot wrap.
    if (m_text.size() - m_at < 4) {
        return false;
    }
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(m_text[m_at++]);
        if (digit < 0) {
            return false;
        }
        // `20AC` builds up as 0x2, 0x20, 0x20A, 0x20AC.
        out = out * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool JsonReader::read_escape(SecureString& out) {
    // At the character after the backslash.
    if (m_at >= m_text.size()) {
        return false;
    }
    const char c = m_text[m_at++];
    switch (c) {
        case '"':
        case '\\':
        case '/':
            out.push_back(c);
            return true;
        case 'b':
            out.push_back('\b');
            return true;
        case 'f':
            out.push_back('\f');
            return true;
        case 'n':
            out.push_back('\n');
            return true;
        case 'r':
            out.push_back('\r');
            return true;
        case 't':
            out.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return false;
    }
    std::uint32_t unit = 0;
    if (!read_hex4(unit)) {
        return false;
    }
    // A low surrogate is valid only as the second half of a pair, which is read below.
    if (is_low_surrogate(unit)) {
        return false;
    }
    if (is_high_surrogate(unit)) {
        std::uint32_t low = 0;
        if (m_text.substr(m_at, 2) != "\\u") {
            return false;
        }
        m_at += 2;
        if (!read_hex4(low) || !is_low_surrogate(low)) {
            return false;
        }
        // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10U) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
}

bool JsonReader::read_utf8(SecureString& out) {
    // At a byte of 0x80 or above: one whole, shortest-form sequence of a scalar value.
    const auto lead = static_cast<unsigned char>(m_text[m_at]);
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    std::uint32_t minimum = 0;
    // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
    // none of them can lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1FU;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0FU;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return false;
    }
    if (m_text.size() - m_at < length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(m_text[m_at + i]);
        if ((next & 0xC0U) != 0x80U) {
            return false;
        }
        code_point = (code_point << 6U) | (next & 0x3FU);
    }
    // The lead byte alone does not rule out every bad sequence. E0 80 AF decodes to 0x2F, below
    // the three-byte minimum of 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives
    // 0x110000, past the last code point.
    if (code_point < minimum || code_point > 0x10FFFF
        || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return false;
    }
    // The checked bytes are copied as they stand. Until this point neither `out` nor the cursor
    // has changed.
    out.append(m_text.substr(m_at, length));
    m_at += length;
    return true;
}

bool JsonReader::read_string(SecureString& out) {
    // The old contents are wiped even if no string follows. On a later failure `out` keeps what
    // was decoded so far.
    wipe_string(out);
    if (!consume('"')) {
        return false;
    }
    // The decoded text is never longer than its quoted form: reserving that first keeps the
    // buffer from moving (and leaving copies behind) while it fills.
    std::size_t end = m_at;
    // An escape counts as two characters so that \" does not end the scan. A backslash at the very
    // end can carry `end` one past the text, which the min() below corrects.
    while (end < m_text.size() && m_text[end] != '"') {
        end += m_text[end] == '\\' ? 2 : 1;
    }
    out.reserve(std::min(end, m_text.size()) - m_at);
    while (m_at < m_text.size()) {
        const char c = m_text[m_at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            ++m_at;
            return true;
        }
        bool read = true;
        if (c == '\\') {
            // read_escape() expects the cursor after the backslash.
            ++m_at;
            read = read_escape(out);
        } else if (byte >= 0x80) {
            read = read_utf8(out);
        } else if (byte >= 0x20) {
            // A run of plain characters goes in at once.
            std::size_t run = m_at + 1;
            while (run < m_text.size()) {
                const auto next = static_cast<unsigned char>(m_text[run]);
                if (next == '"' || next == '\\' || next < 0x20 || next >= 0x80) {
                    break;
                }
                ++run;
            }
            out.append(m_text.substr(m_at, run - m_at));
            m_at = run;
        } else {
            // Control characters stand in a JSON text only escaped.
            read = false;
        }
        if (!read) {
            return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// Accepts a record in two forms: an array with the values in the order of `fields`, or an object
// with the names in any order. Both must supply every field exactly once, and with no fields both
// `[]` and `{}` pass.
bool JsonReader::read_record(std::span<const Field> fields) {
    if (consume('[')) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0 && !consume(',')) {
                return false;
            }
            if (!fields[i].read(*this)) {
                return false;
            }
        }
        return consume(']');
    }
    if (!consume('{')) {
        return false;
    }
    std::vector<bool> seen(fields.size(), false);
    std::size_t count = 0;
    if (!consume('}')) {
        SecureString key;
        do {
            if (!read_string(key) || !consume(':')) {
                return false;
            }
            std::size_t index = 0;
            while (index < fields.size() && fields[index].name != std::string_view(key)) {
                ++index;
            }
            // Refuses unknown and repeated names. The bounds test comes first because seen[index]
            // does not exist for an unknown name.
            if (index == fields.size() || seen[index]) {
                return false;
            }
            seen[index] = true;
            ++count;
            if (!fields[index].read(*this)) {
                return false;
            }
        } while (consume(','));
        if (!consume('}')) {
            return false;
        }
    }
    // Repeats were refused above, so equal counts mean that no field is missing: two names given
    // for three fields return false.
    return count == fields.size();
}

}  // namespace qb
