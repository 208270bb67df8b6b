/*
 * Checks a Base64 document and replays its bytes without holding them whole. check_document
 * decodes the text through one reused buffer, feeds each piece to ContentCheck and to the SHA-256
 * digest, and hands out a CheckedDocument only when the tests pass. for_each_document_piece later
 * decodes the same text again for a sink. CheckedDocument holds just a view, so the caller's text
 * must stay alive and unchanged until then. is_pdf_document and is_csv_document apply the same
 * content rules to bytes that already lie in one span.
 */
#include "core/common/document_content.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/common/utf8.hpp"
#include "platform/base64.hpp"

namespace qb::core {
namespace {

// 196,608 / 3 * 4 = 262,144 characters, a multiple of 4, so a cut between pieces never splits a
// Base64 group.
constexpr std::size_t k_piece_text = k_document_piece_bytes / 3 * 4;
constexpr std::string_view k_pdf_header = "%PDF-";
constexpr std::string_view k_pdf_trailer = "%%EOF";
// The marker's last byte must be one of the last 2,048 bytes, so its first byte lies in the
// window widened by the marker's length.
constexpr std::size_t k_pdf_tail = k_pdf_trailer_window + k_pdf_trailer.size() - 1;

bool starts_with(std::span<const std::byte> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size()
           && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

bool contains(std::span<const std::byte> bytes, std::string_view text) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return std::string_view(begin, bytes.size()).find(text) != std::string_view::npos;
}

// The buffer a piece is decoded into; left uninitialised, as every byte is written first.
class PieceBuffer {
  public:
    PieceBuffer() : m_bytes(new std::byte[k_document_piece_bytes]) {}
    std::span<std::byte> span() { return {m_bytes.get(), k_document_piece_bytes}; }

  private:
    std::unique_ptr<std::byte[]> m_bytes;
};

// Decodes `text` piece by piece; false at the first piece that is not strict Base64.
template <typename Visit>
bool decode_in_pieces(std::string_view text, PieceBuffer& buffer, Visit&& visit) {
    for (std::size_t at = 0; at < text.size(); at += k_piece_text) {
        const std::string_view piece = text.substr(at, k_piece_text);
        // A text of 300,000 characters gives pieces of 262,144 and 37,856, and only the second has
        // this flag set. An empty text runs no round and the function returns true.
        const bool last = at + piece.size() == text.size();
        const auto size = platform::decode_base64_piece(piece, last, buffer.span());
        if (!size) {
            return false;
        }
        if (!visit(std::span<const std::byte>(buffer.span().first(*size)))) {
            return false;
        }
    }
    return true;
}

// The content rule of a kind, seen one piece at a time.
class ContentCheck {
  public:
    ContentCheck(SaveKind kind, std::uint64_t size) : m_kind(kind), m_size(size) {}

    void add(std::span<const std::byte> piece) {
        if (m_kind == SaveKind::Pdf) {
            add_pdf(piece);
        } else {
            add_csv(piece);
        }
        m_seen += piece.size();
    }

    bool passed() {
        if (m_kind == SaveKind::Pdf) {
            return m_pdf_header && contains(m_tail, k_pdf_trailer);
        }
        // A carry left over here means that the document ended inside a UTF-8 sequence.
        return m_csv_valid && m_carry.empty();
    }

  private:
    void add_pdf(std::span<const std::byte> piece) {
        // The header cannot be split between pieces: every piece but the last is full, so the
        // first holds all five bytes unless the document itself is shorter.
        if (m_seen == 0) {
            m_pdf_header = starts_with(piece, k_pdf_header);
        }
        // min() keeps the subtraction from wrapping when the document is under 2,052 bytes. For
        // 197,000 bytes the tail starts at 194,948: the first piece gives its last 1,660 bytes and
        // the second all of its 392, together 2,052.
        const std::uint64_t tail_start = m_size - std::min<std::uint64_t>(m_size, k_pdf_tail);
        const std::uint64_t end = m_seen + piece.size();
        if (end > tail_start) {
            const auto from = static_cast<std::size_t>(std::max(tail_start, m_seen) - m_seen);
            m_tail.insert(m_tail.end(), piece.begin() + static_cast<std::ptrdiff_t>(from),
                          piece.end());
        }
    }

    // A sequence cut by the end of a piece is carried into the next one.
    void add_csv(std::span<const std::byte> piece) {
        if (!m_csv_valid) {
            return;
        }
        if (std::find(piece.begin(), piece.end(), std::byte{0}) != piece.end()) {
            m_csv_valid = false;
            return;
        }
        std::size_t head = 0;
        // The carried sequence is completed first. With E2 carried and a piece that starts 82 AC
        // 41, the loop takes two bytes, the carry becomes a whole character and the rest starts at
        // 41. Four bytes is the longest UTF-8 sequence, hence the bound.
        if (!m_carry.empty()) {
            while (head < piece.size() && m_carry.size() < 4
                   && (std::to_integer<unsigned>(piece[head]) & 0xC0U) == 0x80U) {
                m_carry.push_back(piece[head++]);
            }
            // When the carry is still invalid although a byte of the piece was left untaken or
            // four bytes are collected, no later piece can complete it.
            if (!is_valid_utf8(m_carry) && (head < piece.size() || m_carry.size() == 4)) {
                m_csv_valid = false;
                return;
            }
            if (!is_valid_utf8(m_carry)) {
                return;  // the piece was all continuation bytes; the sequence may go on
            }
            m_carry.clear();
        }
        const auto rest = piece.subspan(head);
        const std::size_t cut = complete_length(rest);
        if (!is_valid_utf8(rest.first(cut))) {
            m_csv_valid = false;
            return;
        }
        m_carry.assign(rest.begin() + static_cast<std::ptrdiff_t>(cut), rest.end());
    }

    // The length of `bytes` without a last sequence that its lead byte says goes on further.
    static std::size_t complete_length(std::span<const std::byte> bytes) {
        // Three bytes are enough, as an unfinished sequence has at most three. For an ending E2 82
        // the lead is found at back = 2 and needs 3, so both bytes are cut off; for E2 82 AC
        // nothing is.
        const std::size_t look = std::min<std::size_t>(bytes.size(), 3);
        for (std::size_t back = 1; back <= look; ++back) {
            const auto byte = std::to_integer<unsigned>(bytes[bytes.size() - back]);
            if ((byte & 0xC0U) == 0x80U) {
                continue;  // a continuation byte: look further back for its lead
            }
            const std::size_t needed = (byte & 0xE0U) == 0xC0U   ? 2
                                       : (byte & 0xF0U) == 0xE0U ? 3
                                       : (byte & 0xF8U) == 0xF0U ? 4
                                                                 : 1;
            return needed > back ? bytes.size() - back : bytes.size();
        }
        // No lead byte was found: the end is a whole four-byte sequence, malformed or empty.
        // Nothing is held back, and is_valid_utf8 judges it.
        return bytes.size();
    }

    SaveKind m_kind;
    std::uint64_t m_size;
    std::uint64_t m_seen = 0;
    bool m_pdf_header = false;
    std::vector<std::byte> m_tail;
    bool m_csv_valid = true;
    std::vector<std::byte> m_carry;
};

}  // namespace

bool is_pdf_document(std::span<const std::byte> bytes) {
    if (!starts_with(bytes, k_pdf_header)) {
        return false;
    }
    return contains(bytes.last(std::min(bytes.size(), k_pdf_tail)), k_pdf_trailer);
}

bool is_csv_document(std::span<const std::byte> bytes) {
    return std::find(bytes.begin(), bytes.end(), std::byte{0}) == bytes.end()
           && is_valid_utf8(bytes);
}

Result<CheckedDocument> check_document(std::string_view content_base64, SaveKind kind) {
    if (content_base64.size() > k_max_document_base64) {
        return fail(document_text::k_content_text_too_long);
    }
    const auto size = platform::decoded_base64_size(content_base64);
    if (!size) {
        return fail(document_text::k_content_encoding_invalid);
    }
    // The size is known before decoding, but the encoding is judged first.
    const bool size_fits = *size != 0 && *size <= k_max_document_bytes;
    ContentCheck content(kind, *size);
    platform::Sha256 digest;
    PieceBuffer buffer;
    const bool decoded =
        decode_in_pieces(content_base64, buffer, [&](std::span<const std::byte> piece) {
            if (size_fits) {
                content.add(piece);
                digest.update(piece);
            }
            return true;
        });
    if (!decoded) {
        return fail(document_text::k_content_encoding_invalid);
    }
    // The limit on the text's length does not replace this test: a text of the full permitted
    // length without padding decodes to 33,554,433 bytes, one too many.
    if (!size_fits) {
        return fail(document_text::k_content_empty_or_too_large);
    }
    if (!content.passed()) {
        return fail(document_text::k_content_invalid);
    }
    return CheckedDocument{content_base64, *size, digest.finish()};
}

Result<void> for_each_document_piece(const CheckedDocument& document,
                                     const DocumentPieceSink& sink) {
    PieceBuffer buffer;
    Result<void> outcome;
    // The visitor can only answer whether to go on, so the sink's error is carried out through
    // outcome.
    decode_in_pieces(document.base64, buffer, [&](std::span<const std::byte> piece) {
        outcome = sink(piece);
        return outcome.has_value();
    });
    return outcome;
}

}  // namespace qb::core
