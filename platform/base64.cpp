/*
 * Converts between bytes and Base64 text through lookup tables. Decoding first works out the
 * output size from the length and padding, then turns each group of four characters into three
 * bytes by two pair lookups, and handles a padded last group apart with single lookups. The
 * whole-text decoder is one call of the piece decoder into a buffer of exactly that size. Encoding
 * reads the same alphabet forwards and writes the spelling that the decoder accepts.
 */
#include "platform/base64.hpp"

#include <array>
#include <cstdint>

namespace qb::platform {
namespace {

constexpr std::string_view k_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Cannot clash with a real value, since those run from 0 to 63.
constexpr std::uint8_t k_invalid = 0xFF;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    // The fill must come before the alphabet is entered: a zero left in place would make unknown
    // characters decode like 'A'.
    for (auto& entry : table) {
        entry = k_invalid;
    }
    for (std::size_t i = 0; i < k_alphabet.size(); ++i) {
        table[static_cast<unsigned char>(k_alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> k_decode = make_decode_table();

std::uint8_t sextet(char c) {
    // The cast keeps the index within 0 to 255 where char is signed.
    return k_decode[static_cast<unsigned char>(c)];
}

// Two characters at once: their 12 bits, or a value with a bit above them set when either is
// not in the alphabet. Halves the lookups of the decoding loop.
constexpr std::uint16_t k_invalid_pair = 0xF000;

// Filled at the first decoding rather than carried in the program's file (128 KiB).
struct PairTable {
    std::array<std::uint16_t, 65536> values{};
    PairTable();
};

PairTable::PairTable() {
    auto& table = values;
    for (std::size_t first = 0; first < 256; ++first) {
        for (std::size_t second = 0; second < 256; ++second) {
            const std::uint8_t high = k_decode[first];
            const std::uint8_t low = k_decode[second];
            table[first * 256 + second] =
                high == k_invalid || low == k_invalid
                    ? k_invalid_pair
                    : static_cast<std::uint16_t>((unsigned{high} << 6U) | unsigned{low});
        }
    }
}

// The local static is built once, by the first caller; concurrent callers wait for it.
const std::array<std::uint16_t, 65536>& pair_table() {
    static const PairTable table;
    return table.values;
}

// Reads at[0] and at[1], so two characters must remain; the shift by 8 matches the first * 256
// layout of the table.
std::uint32_t pair(const std::array<std::uint16_t, 65536>& table, const char* at) {
    return table[(std::size_t{static_cast<unsigned char>(at[0])} << 8U)
                 | static_cast<unsigned char>(at[1])];
}

}  // namespace

std::optional<std::size_t> decoded_base64_size(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // A non-empty text has at least four characters here, so size() - 2 is in range. "TQ=="
        // gives 3 - 2 = 1 byte.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    return text.size() / 4 * 3 - padding;
}

std::optional<std::size_t> decode_base64_piece(std::string_view piece, bool last,
                                               std::span<std::byte> out) {
    if (piece.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    // In an earlier piece '=' is not counted as padding, so it reaches the pair table and is
    // refused as outside the alphabet.
    if (last && !piece.empty() && piece.back() == '=') {
        padding = piece[piece.size() - 2] == '=' ? 2 : 1;
    }
    const std::size_t size = piece.size() / 4 * 3 - padding;
    if (out.size() < size) {
        return std::nullopt;
    }
    // Padding is non-zero only for a non-empty piece, so the subtraction cannot wrap.
    const std::size_t full_quads = piece.size() / 4 - (padding != 0 ? 1 : 0);
    std::byte* write = out.data();
    const char* read = piece.data();
    const auto& table = pair_table();
    for (std::size_t quad = 0; quad < full_quads; ++quad, read += 4, write += 3) {
        const std::uint32_t high = pair(table, read);
        const std::uint32_t low = pair(table, read + 2);
        // Every valid pair is below 4,096, so one test of the bits above finds any invalid one.
        if (((high | low) & k_invalid_pair) != 0) {
            // Groups decoded before this one are already in `out`, so its contents mean nothing
            // after a refusal.
            return std::nullopt;
        }
        // "TWFu" has the values 19, 22, 5, 46: the pairs are 1238 and 366, and together 0x4D616E,
        // the bytes of "Man".
        const std::uint32_t bits = (high << 12U) | low;
        write[0] = static_cast<std::byte>(bits >> 16U);
        write[1] = static_cast<std::byte>(bits >> 8U);
        write[2] = static_cast<std::byte>(bits);
    }
    if (padding == 0) {
        return size;
    }
    // The last quad: two or three characters of data, then the padding.
    const std::uint8_t a = sextet(read[0]);
    const std::uint8_t b = sextet(read[1]);
    // Also catches excess padding: "A===" counts as two, and its second character is then '='.
    if (a == k_invalid || b == k_invalid) {
        return std::nullopt;
    }
    if (padding == 2) {
        // One byte takes six bits of a and two of b, so the other four must be zero: "TQ==" passes
        // (Q is 16), "TR==" is refused (R is 17).
        if ((b & 0x0FU) != 0) {
            return std::nullopt;
        }
        write[0] = static_cast<std::byte>((a << 2U) | (b >> 4U));
        return size;
    }
    const std::uint8_t c = sextet(read[2]);
    // Two bytes leave the low two bits of c unused: "TWE=" passes because E is 4.
    if (c == k_invalid || (c & 0x03U) != 0) {
        return std::nullopt;
    }
    write[0] = static_cast<std::byte>((a << 2U) | (b >> 4U));
    write[1] = static_cast<std::byte>(((b & 0x0FU) << 4U) | (c >> 2U));
    return size;
}

std::optional<std::vector<std::byte>> decode_base64(std::string_view text) {
    const auto size = decoded_base64_size(text);
    if (!size) {
        return std::nullopt;
    }
    std::vector<std::byte> out(*size);
    if (!decode_base64_piece(text, true, out)) {
        return std::nullopt;
    }
    return out;
}

std::string encode_base64(std::span<const std::byte> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes reserve 6 / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t bits = (std::to_integer<std::uint32_t>(bytes[i]) << 16U)
                                   | (std::to_integer<std::uint32_t>(bytes[i + 1]) << 8U)
                                   | std::to_integer<std::uint32_t>(bytes[i + 2]);
        out += k_alphabet[(bits >> 18U) & 0x3FU];
        out += k_alphabet[(bits >> 12U) & 0x3FU];
        out += k_alphabet[(bits >> 6U) & 0x3FU];
        out += k_alphabet[bits & 0x3FU];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // The missing bytes stay zero, which gives the zero unused bits that decoding demands.
        const std::uint32_t bits = std::to_integer<std::uint32_t>(bytes[i]) << 16U;
        out += k_alphabet[(bits >> 18U) & 0x3FU];
        out += k_alphabet[(bits >> 12U) & 0x3FU];
        out += "==";
    } else if (rest == 2) {
        const std::uint32_t bits = (std::to_integer<std::uint32_t>(bytes[i]) << 16U)
                                   | (std::to_integer<std::uint32_t>(bytes[i + 1]) << 8U);
        out += k_alphabet[(bits >> 18U) & 0x3FU];
        out += k_alphabet[(bits >> 12U) & 0x3FU];
        out += k_alphabet[(bits >> 6U) & 0x3FU];
        out += '=';
    }
    return out;
}

}  // namespace qb::platform
