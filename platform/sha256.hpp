// SHA-256 (FIPS 180-4) of byte sequences, through OpenSSL. Digests go to the page as 64
// lower-case hexadecimal digits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qb::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental digest, for data that arrives in pieces.
class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::span<const std::byte> bytes);
    // Ends the digest; the object must not be updated afterwards.
    Sha256Digest finish();

  private:
    void* m_context;
};

Sha256Digest sha256(std::span<const std::byte> bytes);

std::string to_hex(const Sha256Digest& digest);

}  // namespace qb::platform
