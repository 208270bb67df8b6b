#include "vault/json_text.hpp"

namespace qb::vault {

void JsonText::raw(std::string_view text) {
    for (const char c : text) {
        put(c);
    }
}

void JsonText::string(std::string_view text) {
    static constexpr char k_hex[] = "0123456789abcdef";
    put('"');
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                raw("\\\"");
                break;
            case '\\':
                raw("\\\\");
                break;
            case '\b':
                raw("\\b");
                break;
            case '\f':
                raw("\\f");
                break;
            case '\n':
                raw("\\n");
                break;
            case '\r':
                raw("\\r");
                break;
            case '\t':
                raw("\\t");
                break;
            default:
                if (byte < 0x20) {
                    raw("\\u00");
                    put(k_hex[byte >> 4U]);
                    put(k_hex[byte & 0x0FU]);
                } else {
                    put(c);
                }
        }
    }
    put('"');
}

void JsonText::number(std::uint64_t value) {
    char digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        put(digits[--count]);
    }
}

}  // namespace qb::vault
