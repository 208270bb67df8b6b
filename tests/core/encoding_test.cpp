// Base64, SHA-256, UTF-8, and the rules for names and content of files.
#include <gtest/gtest.h>

#include "core/common/document_content.hpp"
#include "core/common/utf8.hpp"
#include "core/files/file_names.hpp"
#include "core/files/image_selection.hpp"
#include "platform/base64.hpp"
#include "platform/image_files.hpp"
#include "platform/sha256.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

// The span points into the caller's text and copies nothing, so the text has to outlive it. A
// temporary lasts until the end of the full expression, which is enough for a call that uses the
// bytes at once.
std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// The length is passed along, so zero bytes in decoded data survive and do not end the string.
std::string text_of(const std::vector<std::byte>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(Base64, decodes_only_strict_standard_base64) {
    struct Case {
        const char* label;
        const char* text;
        // No value means that the text must be refused. An empty string is a successful result,
        // which is what the empty text decodes to.
        std::optional<std::string> decoded;
    };
    // The bits that padding leaves over must be zero, so that a document has one encoding only.
    // "Zg==" ends in g = 100000, whose low four bits are unused and zero; h = 100001 sets one of
    // them, so "Zh==" is refused. In the same way 8 = 111100 may stand before a single "=", but 9
    // = 111101 may not.
    const Case cases[] = {
        {"empty", "", std::string()},
        {"no padding needed", "Zm9v", "foo"},
        {"one padding", "Zm8=", "fo"},
        {"two padding", "Zg==", "f"},
        {"all alphabet", "+/+/", "\xfb\xff\xbf"},
        {"missing padding", "Zg", std::nullopt},
        {"missing one padding", "Zm8", std::nullopt},
        {"three padding", "Z===", std::nullopt},
        {"padding only", "====", std::nullopt},
        {"padding inside", "Zg==Zm9v", std::nullopt},
        {"non-zero bits under two padding", "Zh==", std::nullopt},
        {"non-zero bits under one padding", "Zm9=", std::nullopt},
        {"line break", "Zm9v\nZm9v", std::nullopt},
        {"trailing new line", "Zm9v\n", std::nullopt},
        {"space", "Zm9 v", std::nullopt},
        {"url-safe alphabet", "-_-_", std::nullopt},
        {"other character", "Zm9*", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = platform::decode_base64(c.text);
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(text_of(*decoded), *c.decoded);
        }
    }
}

// All 256 byte values are tried in all four places, which would catch a wrong entry in a decoding
// table or a wrong shift for one place.
TEST(Base64, each_character_is_read_by_its_value_in_every_place_of_a_group) {
    constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int value = 0; value < 256; ++value) {
        const char c = static_cast<char>(value);
        // The position in the alphabet is the six-bit value. Any other byte, "=" included, gives
        // npos and has to make the decoding fail.
        const std::size_t sextet = alphabet.find(c);
        for (std::size_t place = 0; place < 4; ++place) {
            SCOPED_TRACE(::testing::Message() << "byte " << value << " at " << place);
            // A group between two others, so that "=" is no padding here either.
            std::string group = "AAAA";
            group[place] = c;
            const auto decoded = platform::decode_base64("Zm9v" + group + "YmFy");
            ASSERT_EQ(decoded.has_value(), sextet != std::string_view::npos);
            if (decoded) {
                // 'A' stands for zero, so the one changed character supplies all the bits of the
                // group. Places 0 to 3 shift by 18, 12, 6 and 0: 'B' (1) at place 2 gives 1 << 6 =
                // 64, the bytes 00 00 40.
                const std::uint32_t bits = static_cast<std::uint32_t>(sextet)
                                           << (6U * (3U - static_cast<unsigned>(place)));
                // The casts keep the low eight bits, which cuts the 24-bit group into its three
                // bytes, highest first.
                const std::string middle{static_cast<char>(bits >> 16U),
                                         static_cast<char>(bits >> 8U), static_cast<char>(bits)};
                // The neighbours must come out as "foo" and "bar", so a bad character cannot shift
                // or spoil the groups around it unnoticed.
                EXPECT_EQ(text_of(*decoded), "foo" + middle + "bar");
            }
        }
    }
}

TEST(Base64, every_length_survives_a_round_trip) {
    std::string bytes;
    // Lengths 0 to 69 go through each remainder of a division by three many times, and so through
    // no, one and two padding characters.
    for (int length = 0; length < 70; ++length) {
        SCOPED_TRACE(length);
        const std::string text = testing::base64(bytes);
        const auto decoded = platform::decode_base64(text);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(text_of(*decoded), bytes);
        // The byte is added after the check, so the first round tests the empty string. The cast
        // keeps the low eight bits: at length 7 the sum is 270 and the byte 14, so bytes above 127
        // and wrapped values both occur.
        bytes += static_cast<char>(length * 37 + 11);
    }
}

TEST(Sha256, digests_are_lower_case_hex_of_fips_180_4) {
    EXPECT_EQ(platform::to_hex(platform::sha256(bytes_of("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The input is split inside what would be one block, so the digest has to carry unfinished
    // input over from one update to the next.
    platform::Sha256 pieces;
    pieces.update(bytes_of("a"));
    pieces.update(bytes_of("bc"));
    EXPECT_EQ(pieces.finish(), platform::sha256(bytes_of("abc")));
}

TEST(Utf8, only_well_formed_text_is_utf8) {
    struct Case {
        const char* label;
        std::string text;
        bool valid;
    };
    // The refused sequences have the shape of UTF-8 but break one of its rules. C0 AF would spell
    // "/" (U+002F) in two bytes, ED A0 80 is the surrogate U+D800, F4 90 80 80 is U+110000, one
    // past the last code point, and E6 88 lacks its third byte.
    const Case cases[] = {
        {"ascii", "a,b\n1,2", true},
        {"chinese", "成绩,姓名", true},
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"latin-1 byte", "caf\xE9", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE6\x88", false},
        {"lone continuation", "\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(core::is_valid_utf8(c.text), c.valid);
    }
}

TEST(SaveFileNames, only_plain_names_of_the_kind_are_accepted) {
    using core::SaveKind;
    struct Case {
        std::string name;
        SaveKind kind;
        bool accepted;
    };
    // A reserved device name counts up to the first dot and in any case, so "CON.report.pdf" and
    // "Nul.pdf" are refused, while "console", "COM0" and "COM10" merely resemble one. The longest
    // name accepted here has 116 + 4 = 120 characters; 121 is too many. The literal with U+0085 is
    // split because the "b" after \x85 would otherwise be read as a further hex digit.
    const Case cases[] = {
        {"report.pdf", SaveKind::Pdf, true},
        {"report.PDF", SaveKind::Pdf, true},
        {"成绩单.csv", SaveKind::Csv, true},
        {"COM0.pdf", SaveKind::Pdf, true},
        {"console.pdf", SaveKind::Pdf, true},
        {"COM10.pdf", SaveKind::Pdf, true},
        {"report.pdf", SaveKind::Csv, false},
        {"CON.report.pdf", SaveKind::Pdf, false},
        {"lpt1.pdf", SaveKind::Pdf, false},
        {"Nul.pdf", SaveKind::Pdf, false},
        {"com9.csv", SaveKind::Csv, false},
        {"reportpdf", SaveKind::Pdf, false},
        {".pdf", SaveKind::Pdf, false},
        {"report.pdf.", SaveKind::Pdf, false},
        {"report.pdf ", SaveKind::Pdf, false},
        {"../report.pdf", SaveKind::Pdf, false},
        {"a/b.pdf", SaveKind::Pdf, false},
        {"a\\b.pdf", SaveKind::Pdf, false},
        {"a:b.pdf", SaveKind::Pdf, false},
        {"a?.pdf", SaveKind::Pdf, false},
        {"a\tb.pdf", SaveKind::Pdf, false},
        {"a\xC2\x85"
         "b.pdf",
         SaveKind::Pdf, false},               // U+0085
        {"a\xE9.pdf", SaveKind::Pdf, false},  // not UTF-8
        {std::string(116, 'a') + ".pdf", SaveKind::Pdf, true},
        {std::string(117, 'a') + ".pdf", SaveKind::Pdf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::check_save_file_name(c.name, c.kind), c.accepted);
    }
}

TEST(DocumentContent, pdf_trailer_must_end_within_the_last_2048_bytes) {
    const auto check = [](const std::string& document) {
        return core::is_pdf_document(bytes_of(document));
    };
    // In 5000 bytes the last 2048 begin at offset 2952. With 2047 bytes after it, "%%EOF" ends
    // exactly there, so its final "F" alone lies inside and that is enough. One more trailing byte
    // moves the whole marker out.
    EXPECT_TRUE(check(testing::pdf_document(5000, 2047)));
    EXPECT_FALSE(check(testing::pdf_document(5000, 2048)));
    EXPECT_TRUE(check(testing::pdf_document(5000, 0)));
    // The header may be followed directly by the trailer, with no version and no content between
    // them. The last check below shows that the header must start at the very first byte: a single
    // space before it is refused.
    EXPECT_TRUE(check("%PDF-%%EOF"));
    EXPECT_FALSE(check("%PDF-1.7 no end"));
    EXPECT_FALSE(check("%PDX-1.7 %%EOF"));
    EXPECT_FALSE(check(" %PDF-1.7 %%EOF"));
}

TEST(DocumentContent, decoding_gives_the_first_failing_check_its_text) {
    using core::SaveKind;
    struct Case {
        const char* label;
        std::string base64;
        SaveKind kind;
        const char* error;  // nullptr: accepted
    };
    // Some inputs fail more than one check, and the text tells which came first. The overlong one
    // is all 'A', which decodes to zero bytes and would be bad CSV as well, yet its length is
    // reported. The empty text is valid Base64, so it gets the size text and not the encoding
    // text.
    const Case cases[] = {
        {"pdf", testing::base64(testing::pdf_document(100)), SaveKind::Pdf, nullptr},
        {"csv", testing::base64("姓名,成绩\n张三,90\n"), SaveKind::Csv, nullptr},
        {"text too long", std::string(core::k_max_document_base64 + 4, 'A'), SaveKind::Csv,
         "文件超过大小限制"},
        {"malformed", "Zm9v!", SaveKind::Csv, "文件编码无效"},
        {"missing padding", "Zg", SaveKind::Csv, "文件编码无效"},
        {"empty", "", SaveKind::Csv, "文件为空或超过 32 MiB"},
        {"csv with a zero byte", testing::base64(std::string("a,b\0c", 5)), SaveKind::Csv,
         "PDF/UTF-8 CSV 内容无效"},
        {"latin-1 csv", testing::base64("caf\xE9,1\n"), SaveKind::Csv, "PDF/UTF-8 CSV 内容无效"},
        {"csv as pdf", testing::base64("a,b\n"), SaveKind::Pdf, "PDF/UTF-8 CSV 内容无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto decoded = core::check_document(c.base64, c.kind);
        if (c.error == nullptr) {
            EXPECT_TRUE(decoded);
        } else {
            ASSERT_FALSE(decoded);
            EXPECT_EQ(decoded.error().message, c.error);
        }
    }
}

// Documents are checked and handed over in pieces: what lies across the cut between two pieces
// is judged as a whole, and the pieces add up to exactly the document.
TEST(DocumentContent, checks_and_pieces_do_not_depend_on_where_a_piece_ends) {
    using core::SaveKind;
    constexpr std::size_t k_piece = core::k_document_piece_bytes;
    const std::string han = "\xE5\xA7\x93";  // one three-byte character
    // With `inside` 3 the character ends exactly at the cut. With 1 or 2 that many of its bytes
    // lie in the first piece and the rest in the second.
    const auto csv_cut_at = [&](std::size_t inside) {
        // The character starts `inside` bytes before the end of the first piece.
        return std::string(k_piece - inside, 'a') + han + "\n";
    };
    struct Case {
        const char* label;
        std::string document;
        SaveKind kind;
        bool accepted;
    };
    // The document ends with the five bytes of "%%EOF", three of them past the cut, so two lie in
    // the first piece.
    std::string pdf_across = testing::pdf_document(k_piece + 3, 0);  // "%%EOF" spans the cut
    // The lead byte is the last byte of the first piece and a newline opens the second. The fault
    // shows only when the state of the decoding is carried across the cut.
    std::string cut_sequence = std::string(k_piece - 1, 'a') + "\xE5\n";
    const Case cases[] = {
        {"character whole in the first piece", csv_cut_at(3), SaveKind::Csv, true},
        {"character cut after one byte", csv_cut_at(1), SaveKind::Csv, true},
        {"character cut after two bytes", csv_cut_at(2), SaveKind::Csv, true},
        {"a lead byte at the cut with no continuation", cut_sequence, SaveKind::Csv, false},
        {"a zero byte in the second piece", std::string(k_piece, 'a') + std::string(1, '\0'),
         SaveKind::Csv, false},
        {"an unfinished character at the very end", std::string(k_piece + 5, 'a') + "\xE5\xA7",
         SaveKind::Csv, false},
        {"exactly one piece", std::string(k_piece, 'b'), SaveKind::Csv, true},
        {"pdf trailer across the cut", pdf_across, SaveKind::Pdf, true},
        {"pdf of two pieces and a little", testing::pdf_document(2 * k_piece + 10, 2047),
         SaveKind::Pdf, true},
        {"pdf trailer too early in a long document", testing::pdf_document(2 * k_piece, 2048),
         SaveKind::Pdf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string base64 = testing::base64(c.document);
        const auto checked = core::check_document(base64, c.kind);
        ASSERT_EQ(checked.has_value(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(checked.error().message, "PDF/UTF-8 CSV 内容无效");
            continue;
        }
        EXPECT_EQ(checked->byte_length, c.document.size());
        // The digest is compared with one taken over the whole document in a single call, so it
        // cannot depend on the pieces either.
        EXPECT_EQ(checked->digest, platform::sha256(bytes_of(c.document)));
        std::string joined;
        std::size_t pieces = 0;
        // An empty result from the sink asks for the next piece. Joining the pieces proves that
        // none is lost, repeated or out of order.
        const auto handed = core::for_each_document_piece(
            *checked, [&](std::span<const std::byte> piece) -> Result<void> {
                EXPECT_LE(piece.size(), k_piece);
                joined.append(reinterpret_cast<const char*>(piece.data()), piece.size());
                ++pieces;
                return {};
            });
        EXPECT_TRUE(handed);
        EXPECT_EQ(joined, c.document);
        // The division rounds up: a document of k_piece + 3 bytes comes in two pieces, and one of
        // exactly k_piece bytes in a single piece with no empty one after it.
        EXPECT_EQ(pieces, (c.document.size() + k_piece - 1) / k_piece);
    }
}

TEST(DocumentContent, a_sink_failure_stops_the_pieces) {
    const std::string document = std::string(3 * core::k_document_piece_bytes, 'c');
    const std::string base64 = testing::base64(document);
    const auto checked = core::check_document(base64, core::SaveKind::Csv);
    ASSERT_TRUE(checked);
    int calls = 0;
    const auto handed =
        core::for_each_document_piece(*checked, [&](std::span<const std::byte>) -> Result<void> {
            // The second of three pieces fails. The count of 2 below shows that the third was
            // never handed over, and the error comes back with the sink's own message.
            return ++calls == 2 ? Result<void>(fail("full")) : Result<void>();
        });
    ASSERT_FALSE(handed);
    EXPECT_EQ(handed.error().message, "full");
    EXPECT_EQ(calls, 2);
}

TEST(DocumentContent, a_document_above_32_mib_is_refused_by_size) {
    // One byte over 32 MiB is 33,554,433 bytes, which gives 44,739,244 Base64 characters, just as
    // many as 32 MiB itself. The length of the text cannot tell the two apart, so the refusal has
    // to come from the decoded size.
    const std::string document = testing::pdf_document(core::k_max_document_bytes + 1);
    const auto decoded = core::check_document(testing::base64(document), core::SaveKind::Pdf);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, "文件为空或超过 32 MiB");
}

TEST(ImageNames, picked_names_become_safe_names_of_the_real_type) {
    struct Case {
        std::optional<std::string> file_name;
        std::size_t position;
        const char* extension;
        std::string expected;
    };
    // The old extension is dropped in favour of the one passed in. Characters unfit for file names
    // go, spaces and dots are trimmed from both ends, and the stem is cut to 64 characters. If
    // nothing is left, `position` numbers the name, as in "Quillbrook-2.png". A name that is
    // absent or not UTF-8 becomes "Quillbrook-image" whatever its position, so 4 and 5 do not show
    // up.
    const Case cases[] = {
        {"photo.jpg", 1, "png", "photo.png"},
        {"page.one.heic", 1, "jpg", "page.one.jpg"},
        {".hidden", 1, "png", "hidden.png"},
        {"  spaced .  .jpg", 1, "jpg", "spaced.jpg"},
        {"a<b>c|d?.png", 1, "png", "abcd.png"},
        {"tab\there.png", 1, "png", "tabhere.png"},
        {"???.png", 2, "png", "Quillbrook-2.png"},
        {"....png", 3, "webp", "Quillbrook-3.webp"},
        {std::string(80, 'x') + ".png", 1, "png", std::string(64, 'x') + ".png"},
        {std::string(70, 'x') + "?.png", 1, "png", std::string(64, 'x') + ".png"},
        {"作业第一页.jpeg", 1, "jpg", "作业第一页.jpg"},
        {std::nullopt, 4, "jpg", "Quillbrook-image.jpg"},
        {"bad\xE9.png", 5, "png", "Quillbrook-image.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Without a file name the stem stays empty, which is different from a stem that is there
        // but has no usable character. The view points into the case's own string, which outlives
        // the call.
        std::optional<std::string_view> stem;
        if (c.file_name) {
            stem = core::file_stem(*c.file_name);
        }
        EXPECT_EQ(core::safe_image_name(stem, c.position, c.extension), c.expected);
    }
}

TEST(ImageTypes, recognised_by_their_first_bytes_only) {
    using namespace std::string_literals;
    struct Case {
        const char* label;
        std::string bytes;
        const char* mime;  // nullptr: refused
    };
    // WebP needs all twelve bytes: "RIFF", four bytes of size and "WEBP"; the short case has
    // eleven. The `s` suffix and the explicit lengths keep the zero bytes in the samples. The HEIC
    // literal is split so that the "f" of "ftyp" is not read as part of \x18.
    const Case cases[] = {
        {"png", std::string("\x89PNG\r\n\x1a\n rest", 13), "image/png"},
        {"jpeg", "\xFF\xD8\xFF\xE0 rest", "image/jpeg"},
        {"webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
        {"riff but not webp", "RIFF\x10\x00\x00\x00WAVEfmt "s, nullptr},
        {"webp too short", "RIFF\x10\x00\x00\x00WEB"s, nullptr},
        {"heic",
         std::string("\x00\x00\x00\x18"
                     "ftypheic",
                     12),
         nullptr},
        {"png cut short", "\x89PNG\r\n", nullptr},
        {"text", "hello", nullptr},
        {"empty", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto type = core::recognise_image(bytes_of(c.bytes));
        if (c.mime == nullptr) {
            EXPECT_FALSE(type);
        } else {
            ASSERT_TRUE(type);
            EXPECT_EQ(type->mime, c.mime);
        }
    }
}

TEST(FileUrls, only_local_file_urls_become_paths) {
    struct Case {
        const char* url;
        std::optional<std::string> path;
    };
    // The host may be empty or "localhost", and the scheme may be in capitals. Escapes are decoded
    // as bytes, so %E4%BD%9C becomes one Chinese character. An escaped zero byte would end the
    // path early in system calls, "%2." is not a complete escape, and a query has no meaning in a
    // path; all three are refused.
    const Case cases[] = {
        {"file:///home/u/a.png", "/home/u/a.png"},
        {"FILE:///a.png", "/a.png"},
        {"file://localhost/a%20b.png", "/a b.png"},
        {"file:///%E4%BD%9C%E4%B8%9A.png", "/作业.png"},
        {"file://server/share/a.png", std::nullopt},
        {"file:///a%00.png", std::nullopt},
        {"file:///a%2.png", std::nullopt},
        {"file:///a.png?x", std::nullopt},
        {"https://example.com/a.png", std::nullopt},
        {"smb://server/a.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Both sides are optional values, so a refused URL matches an expected refusal and can
        // never pass for an empty path.
        EXPECT_EQ(platform::path_from_file_url(c.url), c.path);
    }
}

}  // namespace
}  // namespace qb
