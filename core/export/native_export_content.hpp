// The check of the content that the page hands to export or share: canonical Base64 of 1 byte to
// 32 MiB, a PDF (header, and "%%EOF" ending the last 1,024 bytes but for trailing white space)
// or UTF-8 CSV without NUL bytes, and its SHA-256. The file broker's document check does the
// Base64, size, content and digest work, in pieces; only the PDF trailer rule is export's own,
// and it is stricter than the file broker's, so a document passes both.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "core/export/native_export_errors.hpp"
#include "core/export/native_export_records.hpp"

namespace qb::core {

inline constexpr std::size_t k_export_pdf_trailer_window = 1'024;

// In the last 1,024 bytes, what is left after trailing tab, line feed, form feed, carriage
// return and space ends with "%%EOF".
bool has_export_pdf_trailer(std::span<const std::byte> bytes);

// Every fault is the same invalidRequest, nothing may have gone out.
Result<CheckedContent, ExportError> check_export_content(std::string_view content_base64,
                                                         ExportFormat format);

}  // namespace qb::core
