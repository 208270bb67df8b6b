// The system random source (getrandom). Used for the per-launch invoke key, ticket and
// operation UUIDs and temporary file names.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "base/result.hpp"

namespace qb::platform {

// Fills `out` from the kernel's random source; fails only if the kernel refuses.
Result<void> fill_random(std::span<std::byte> out);

// `byte_count` random bytes written as lower-case hexadecimal.
Result<std::string> random_hex(std::size_t byte_count);

}  // namespace qb::platform
