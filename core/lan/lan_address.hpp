// The address of a manually entered LAN device: a private (RFC 1918) IPv4 host in its canonical
// dotted-quad spelling, with an optional port from 1 to 65535. Nothing else is accepted: no
// names, no IPv6, no white space, no leading zeros.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qb::core {

struct LanAddress {
    std::array<std::uint8_t, 4> octets{};
    std::optional<std::uint16_t> port;
};

inline constexpr std::size_t k_max_lan_address_bytes = 21;

std::optional<LanAddress> parse_manual_lan_address(std::string_view text);

}  // namespace qb::core
