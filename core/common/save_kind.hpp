// The kinds of document the application saves: a real PDF, or UTF-8 text for CSV. The document
// check takes it, and so do the brokers that save one.
#pragma once

#include <cstdint>

namespace qb::core {

enum class SaveKind : std::uint8_t { Pdf, Csv };

}  // namespace qb::core
