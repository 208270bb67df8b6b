#include "core/export/native_export_content.hpp"

#include <algorithm>
#include <cstring>

#include "core/common/document_content.hpp"
#include "platform/base64.hpp"
#include "platform/sha256.hpp"

namespace qb::core {
namespace {

bool is_pdf_trailing_space(std::byte byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Enough whole Base64 groups from the end of the text to decode the trailer window even when
// the last group is padded.
constexpr std::size_t k_tail_text = (k_export_pdf_trailer_window / 3 + 2) * 4;

// The trailer rule on the document's last bytes, decoded from the end of its (strict, whole
// groups) text alone.
bool text_has_export_pdf_trailer(std::string_view content_base64) {
    const std::size_t take = std::min(content_base64.size(), k_tail_text);
    const auto tail = platform::decode_base64(content_base64.substr(content_base64.size() - take));
    return tail && has_export_pdf_trailer(*tail);
}

}  // namespace

bool has_export_pdf_trailer(std::span<const std::byte> bytes) {
    constexpr std::string_view k_trailer = "%%EOF";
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
    // The file broker's check refuses with texts for the page; export tells no reason.
    const auto document =
        check_document(content_base64, format == ExportFormat::Csv ? SaveKind::Csv : SaveKind::Pdf);
    if (!document
        || (format == ExportFormat::Pdf && !text_has_export_pdf_trailer(content_base64))) {
        return fail(export_error(ExportCode::InvalidRequest));
    }
    return CheckedContent{document->byte_length, platform::to_hex(document->digest)};
}

}  // namespace qb::core
