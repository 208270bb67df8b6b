// The content of a document to save: its Base64 text and the bytes it decodes to, checked
// against the kind the user chose (a real PDF, or UTF-8 text for CSV).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/file_records.hpp"

namespace qb::core {

inline constexpr std::size_t k_max_document_bytes = 33'554'432;
// The Base64 length of the largest document.
inline constexpr std::size_t k_max_document_base64 = 44'739'244;
// "%%EOF" must end within the last this many bytes.
inline constexpr std::size_t k_pdf_trailer_window = 2'048;

// Begins with "%PDF-" and has "%%EOF" ending at one of the last 2,048 positions.
bool is_pdf_document(std::span<const std::byte> bytes);
// No zero byte, and valid UTF-8.
bool is_csv_document(std::span<const std::byte> bytes);

// The decoded document, or the text that tells the page what is wrong with it.
Result<std::vector<std::byte>> decode_document(std::string_view content_base64, SaveKind kind);

}  // namespace qb::core
