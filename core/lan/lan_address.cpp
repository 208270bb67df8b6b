/*
 * Turns typed text into a LAN address or nullopt, without telling which rule failed.
 * parse_manual_lan_address tests the size and the outer white space, splits at the first colon,
 * parses port and host, and then spells the octets again to compare them with the input. That last
 * comparison is what refuses leading zeros, which the number parser lets through.
 */
#include "core/lan/lan_address.hpp"

#include <string>

namespace qb::core {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// All ASCII digits, at least one, and the value in `limit`. Leading zeros are allowed here;
// whether the spelling is canonical is decided afterwards.
std::optional<std::uint32_t> parse_decimal(std::string_view text, std::uint32_t limit) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        // The limit is tested after each digit, so the value never exceeds limit * 10 + 9, which
        // is 655359 for a port. Input of any length therefore cannot overflow 32 bits.
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<std::array<std::uint8_t, 4>> parse_dotted_quad(std::string_view host) {
    std::array<std::uint8_t, 4> octets{};
    std::size_t start = 0;
    for (std::size_t index = 0; index < octets.size(); ++index) {
        const std::size_t dot = host.find('.', start);
        const bool last = index + 1 == octets.size();
        // The first three parts need a dot after them and the fourth must have none: "1.2.3" fails
        // at its third part, "1.2.3.4.5" at its fourth.
        if (last != (dot == std::string_view::npos)) {
            return std::nullopt;
        }
        const std::string_view part =
            host.substr(start, last ? std::string_view::npos : dot - start);
        // Three digits at most: longer runs of zeros are not a dotted quad either.
        if (part.size() > 3) {
            return std::nullopt;
        }
        const auto value = parse_decimal(part, 255);
        if (!value) {
            return std::nullopt;
        }
        octets[index] = static_cast<std::uint8_t>(*value);
        // After the last part `dot` is npos and this wraps to 0, but the loop ends before `start`
        // is used again.
        start = dot + 1;
    }
    return octets;
}

std::string canonical_dotted_quad(const std::array<std::uint8_t, 4>& octets) {
    std::string text;
    for (std::size_t index = 0; index < octets.size(); ++index) {
        if (index > 0) {
            text.push_back('.');
        }
        text += std::to_string(octets[index]);
    }
    return text;
}

bool is_rfc1918(const std::array<std::uint8_t, 4>& octets) {
    return octets[0] == 10 || (octets[0] == 192 && octets[1] == 168)
           || (octets[0] == 172 && octets[1] >= 16 && octets[1] <= 31);
}

}  // namespace

std::optional<LanAddress> parse_manual_lan_address(std::string_view text) {
    if (text.empty() || text.size() > k_max_lan_address_bytes) {
        return std::nullopt;
    }
    if (is_space(text.front()) || is_space(text.back())) {
        return std::nullopt;
    }
    LanAddress address;
    std::string_view host = text;
    // A second colon lands in the port text and fails there as a non-digit, which also refuses
    // IPv6. A trailing colon fails as an empty port.
    if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
        const auto port = parse_decimal(text.substr(colon + 1), 65535);
        if (!port) {
            return std::nullopt;
        }
        address.port = static_cast<std::uint16_t>(*port);
        host = text.substr(0, colon);
    }
    const auto octets = parse_dotted_quad(host);
    if (!octets || (address.port && *address.port == 0)) {
        return std::nullopt;
    }
    // A last part written "01" parses to 1 but is spelled "1" again, so the texts differ and the
    // host is refused.
    if (host != canonical_dotted_quad(*octets) || !is_rfc1918(*octets)) {
        return std::nullopt;
    }
    address.octets = *octets;
    return address;
}

}  // namespace qb::core
