/*
 * Checks export content before it is sent and reduces it to a length and a digest. The base64 text
 * is bounded, decoded and tested against its format; the PDF test looks only at the start and the
 * end of the bytes. The result holds no copy of the content.
 */
#include "core/native_export_content.hpp"

#include <algorithm>
#include <cstring>

#include "core/document_content.hpp"
#include "platform/base64.hpp"
#include "platform/sha256.hpp"

namespace qb::core {
namespace {

bool is_pdf_trailing_space(std::byte byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

bool is_export_pdf(std::span<const std::byte> bytes) {
    constexpr std::string_view k_header = "%PDF-";
    constexpr std::string_view k_trailer = "%%EOF";
    if (bytes.size() < k_header.size()
        || std::memcmp(bytes.data(), k_header.data(), k_header.size()) != 0) {
        return false;
    }
    // The marker must end the file, apart from trailing white space. "%%EOF\r\n" passes, while
    // other bytes after the marker fail, and so does white space that fills the whole window.
    auto window = bytes.last(std::min(bytes.size(), k_export_pdf_trailer_window));
    while (!window.empty() && is_pdf_trailing_space(window.back())) {
        window = window.first(window.size() - 1);
    }
    return window.size() >= k_trailer.size()
           && std::memcmp(window.last(k_trailer.size()).data(), k_trailer.data(), k_trailer.size())
                  == 0;
}

Result<CheckedContent, ExportError> check_export_content(std::string_view content_base64,
                                                         ExportFormat format) {
    const auto refused = [] { return fail(export_error(ExportCode::InvalidRequest)); };
    // The text's size is bounded before decoding, so oversized input costs no decoding work.
    if (content_base64.empty() || content_base64.size() > k_max_document_base64) {
        return refused();
    }
    // The strict decoder accepts only the canonical spelling (padding present, no white space,
    // unused bits zero), so encoding the bytes again would give back the same text.
    const auto bytes = platform::decode_base64(content_base64);
    if (!bytes || bytes->empty() || bytes->size() > k_max_document_bytes) {
        return refused();
    }
    const bool fits = format == ExportFormat::Csv ? is_csv_document(*bytes) : is_export_pdf(*bytes);
    if (!fits) {
        return refused();
    }
    // Prepare stores these two values, and status reports are later compared with them.
    return CheckedContent{bytes->size(), platform::to_hex(platform::sha256(*bytes))};
}

}  // namespace qb::core
