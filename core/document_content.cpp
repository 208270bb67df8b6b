/*
 * Decodes a document's Base64 text and checks it in order: text length, encoding, byte count, then
 * content for the chosen kind. Each step that fails returns its own message.
 */
#include "core/document_content.hpp"

#include <algorithm>
#include <cstring>

#include "core/file_texts.hpp"
#include "core/utf8.hpp"
#include "platform/base64.hpp"

namespace qb::core {

bool is_pdf_document(std::span<const std::byte> bytes) {
    constexpr std::string_view k_header = "%PDF-";
    constexpr std::string_view k_trailer = "%%EOF";
    if (bytes.size() < k_header.size()
        || std::memcmp(bytes.data(), k_header.data(), k_header.size()) != 0) {
        return false;
    }
    // The marker's last byte must be one of the last 2,048 bytes, so its first byte lies in the
    // window widened by the marker's length.
    const std::size_t window = std::min(bytes.size(), k_pdf_trailer_window + k_trailer.size() - 1);
    // At most 2,052 bytes: a marker at the very start of them ends at the 2,048th byte from the
    // end.
    const auto tail = bytes.last(window);
    const auto* begin = reinterpret_cast<const char*>(tail.data());
    return std::string_view(begin, tail.size()).find(k_trailer) != std::string_view::npos;
}

bool is_csv_document(std::span<const std::byte> bytes) {
    // A zero byte is valid UTF-8, so it needs its own test.
    return std::find(bytes.begin(), bytes.end(), std::byte{0}) == bytes.end()
           && is_valid_utf8(bytes);
}

Result<std::vector<std::byte>> decode_document(std::string_view content_base64, SaveKind kind) {
    // Tested before decoding, so an oversized text costs no decoding work.
    if (content_base64.size() > k_max_document_base64) {
        return fail(file_text::k_content_text_too_long);
    }
    auto bytes = platform::decode_base64(content_base64);
    if (!bytes) {
        return fail(file_text::k_content_encoding_invalid);
    }
    // The longest accepted text, without padding, stands for 33,554,433 bytes, one over the limit,
    // so the bytes are counted too.
    if (bytes->empty() || bytes->size() > k_max_document_bytes) {
        return fail(file_text::k_content_empty_or_too_large);
    }
    const bool fits = kind == SaveKind::Pdf ? is_pdf_document(*bytes) : is_csv_document(*bytes);
    if (!fits) {
        return fail(file_text::k_content_invalid);
    }
    return std::move(*bytes);
}

}  // namespace qb::core
