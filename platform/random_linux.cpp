/*
 * Fills buffers from getrandom, and builds hexadecimal text on top of that.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/random.hpp"

namespace qb::platform {

Result<void> fill_random(std::span<std::byte> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // One call may deliver fewer bytes than asked, so each round requests only the rest, after
        // what is already filled.
        const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::string("the system random source failed: ") + std::strerror(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

Result<std::string> random_hex(std::size_t byte_count) {
    std::string bytes(byte_count, '\0');
    QB_TRY(fill_random(std::as_writable_bytes(std::span<char>(bytes.data(), bytes.size()))));
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(byte_count * 2);
    for (const char c : bytes) {
        // A negative char would give a negative index after the shift; as unsigned, byte 0xA7
        // gives 10 and 7, hence "a7".
        const auto b = static_cast<unsigned char>(c);
        text += k_digits[b >> 4U];
        text += k_digits[b & 0x0FU];
    }
    return text;
}

}  // namespace qb::platform
