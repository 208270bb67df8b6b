// The content of a document to save: its Base64 text and the bytes it decodes to, checked
// against the kind the user chose (a real PDF, or UTF-8 text for CSV). The bytes are never held
// whole: they are decoded from the text in pieces, once to check and digest them and again to
// write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "core/common/save_kind.hpp"
#include "platform/sha256.hpp"

namespace qb::core {

inline constexpr std::size_t k_max_document_bytes = 33'554'432;
// The Base64 length of the largest document.
inline constexpr std::size_t k_max_document_base64 = 44'739'244;
// "%%EOF" must end within the last this many bytes.
inline constexpr std::size_t k_pdf_trailer_window = 2'048;
// The bytes decoded at a time (a whole number of Base64 groups).
inline constexpr std::size_t k_document_piece_bytes = 196'608;

// What the check answers, as the page shows it.
namespace document_text {
inline constexpr const char* k_content_text_too_long = "文件超过大小限制";
inline constexpr const char* k_content_encoding_invalid = "文件编码无效";
inline constexpr const char* k_content_empty_or_too_large = "文件为空或超过 32 MiB";
inline constexpr const char* k_content_invalid = "PDF/UTF-8 CSV 内容无效";
}  // namespace document_text

// Begins with "%PDF-" and has "%%EOF" ending at one of the last 2,048 positions.
bool is_pdf_document(std::span<const std::byte> bytes);
// No zero byte, and valid UTF-8.
bool is_csv_document(std::span<const std::byte> bytes);

// A document that passed every check: its text, which decodes to `byte_length` bytes whose
// SHA-256 is `digest`.
struct CheckedDocument {
    std::string_view base64;
    std::uint64_t byte_length = 0;
    platform::Sha256Digest digest{};
};

// The text's length, its encoding, the decoded size and the content for the kind, in that
// order, each failure with the text that tells the page what is wrong.
Result<CheckedDocument> check_document(std::string_view content_base64, SaveKind kind);

using DocumentPieceSink = std::function<Result<void>(std::span<const std::byte>)>;
// Hands a checked document's bytes to `sink` in order, one piece at a time; stops at the first
// failure of the sink and gives it back.
Result<void> for_each_document_piece(const CheckedDocument& document,
                                     const DocumentPieceSink& sink);

}  // namespace qb::core
