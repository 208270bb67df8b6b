// The content check of export and share on the file broker's document check: what both refuse,
// and the PDF trailer rule that is export's own, also where the decoded tail's window ends.
#include <gtest/gtest.h>

#include "core/export/native_export_content.hpp"
#include "platform/sha256.hpp"
#include "tests/export/export_test_support.hpp"

namespace qb {
namespace {

using core::ExportFormat;

// A PDF of exactly `size` bytes that ends with `ending`.
std::string pdf_of(std::size_t size, const std::string& ending) {
    // The nine header bytes are followed by filler of 'x' up to size minus the ending's length, so
    // that the ending closes the text. The size must be at least nine plus that length: a smaller
    // one cuts into the header, and one below the ending's length wraps around in the unsigned
    // subtraction.
    std::string text = "%PDF-1.7\n";
    text.resize(size - ending.size(), 'x');
    return text + ending;
}

TEST(ExportContent, only_canonical_documents_of_their_format_pass) {
    struct Case {
        const char* name;
        std::string base64;
        ExportFormat format;
        bool passes;
    };
    const std::string pdf = testing::small_pdf();
    // "QR==" decodes to one byte, but R is 17, or 010001 in bits, and its last four bits must be
    // zero; the canonical spelling is "QQ==". The window for the marker is the last 1024 bytes:
    // the five of "%%EOF" and 1019 spaces fill it, while 1020 spaces push the first percent sign
    // out. Lengths 3000, 3001 and 3002 cover the three remainders modulo 3, so their base64 ends
    // with no, two and one equals signs.
    const Case cases[] = {
        {"a PDF", testing::base64_of(pdf), ExportFormat::Pdf, true},
        {"a CSV", testing::base64_of(testing::small_csv()), ExportFormat::Csv, true},
        {"a PDF as CSV is still text", testing::base64_of(pdf), ExportFormat::Csv, true},
        {"a CSV as PDF", testing::base64_of(testing::small_csv()), ExportFormat::Pdf, false},
        {"empty", "", ExportFormat::Csv, false},
        {"unused bits set", "QR==", ExportFormat::Csv, false},
        {"no padding", "QQ", ExportFormat::Csv, false},
        {"white space", "QUJD\nREVG", ExportFormat::Csv, false},
        {"a NUL byte", testing::base64_of(std::string("a\0b", 3)), ExportFormat::Csv, false},
        {"broken UTF-8", testing::base64_of("a\xC3(b"), ExportFormat::Csv, false},
        {"no header", testing::base64_of("PDF-1.7\n%%EOF\n"), ExportFormat::Pdf, false},
        {"trailing white space", testing::base64_of(pdf_of(2000, "%%EOF \t\r\n\f")),
         ExportFormat::Pdf, true},
        // The file broker finds "%%EOF" anywhere near the end; export wants it last.
        {"a byte after the marker", testing::base64_of(pdf_of(2000, "%%EOF\nx")), ExportFormat::Pdf,
         false},
        {"the marker ending the window",
         testing::base64_of(pdf_of(3000, "%%EOF" + std::string(1019, ' '))), ExportFormat::Pdf,
         true},
        {"the marker before the window",
         testing::base64_of(pdf_of(3000, "%%EOF" + std::string(1020, ' '))), ExportFormat::Pdf,
         false},
        {"one padding byte", testing::base64_of(pdf_of(3001, "%%EOF")), ExportFormat::Pdf, true},
        {"two padding bytes", testing::base64_of(pdf_of(3002, "%%EOF")), ExportFormat::Pdf, true},
        {"a short PDF", testing::base64_of("%PDF-%%EOF"), ExportFormat::Pdf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = core::check_export_content(c.base64, c.format);
        EXPECT_EQ(checked.has_value(), c.passes);
        // An error exists only when no value does, so it is read under this condition; every
        // refusal carries the same code, whatever its cause.
        if (!checked) {
            EXPECT_EQ(checked.error(), core::export_error(core::ExportCode::InvalidRequest));
        }
    }
    const auto checked = core::check_export_content(testing::base64_of(pdf), ExportFormat::Pdf);
    ASSERT_TRUE(checked);
    // The length and digest are those of the decoded bytes, not of the base64 text that went in.
    EXPECT_EQ(checked->byte_length, pdf.size());
    EXPECT_EQ(checked->sha256,
              platform::to_hex(platform::sha256(std::as_bytes(std::span(pdf.data(), pdf.size())))));
}

}  // namespace
}  // namespace qb
