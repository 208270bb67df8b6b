// The names a page's download is saved under.
#include "platform/download_names.hpp"

#include <gtest/gtest.h>

namespace qb::platform {
namespace {

// Checks how a suggested name becomes one safe-to-list base name and how a taken name gets a
// number. Folder parts go first, with slash and backslash both separating; then leading dots and
// outer spaces are dropped, and each control byte becomes an underscore. If nothing is left, the
// name is "download".
TEST(DownloadNames, only_a_plain_visible_base_name_is_kept) {
    const struct {
        const char* suggested;
        std::string saved;
    } cases[] = {
        {"teachers.csv", "teachers.csv"},
        {"\xE6\x95\x99\xE5\xB8\x88 2026.csv", "\xE6\x95\x99\xE5\xB8\x88 2026.csv"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"reports\\..\\audit.csv", "audit.csv"},
        {".hidden.csv", "hidden.csv"},
        {"...csv", "csv"},
        {" . spaced.csv ", "spaced.csv"},
        {"tab\there\n.csv", "tab_here_.csv"},
        {"rub\x7F.csv", "rub_.csv"},
        {"\x1Funit.csv", "_unit.csv"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"folder/", "download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        EXPECT_EQ(download_base_name(c.suggested), c.saved);
    }
}

TEST(DownloadNames, a_long_name_is_cut_at_a_character_and_keeps_its_extension) {
    // 99 three-byte characters and ".csv": 301 bytes.
    std::string long_name;
    for (int i = 0; i < 99; ++i) {
        long_name += "\xE5\xAD\xA6";
    }
    long_name += "x.csv";
    const std::string saved = download_base_name(long_name);
    EXPECT_LE(saved.size(), 200U);
    EXPECT_TRUE(saved.ends_with(".csv")) << saved;
    // Takes off the four bytes of ".csv"; what remains must be whole three-byte characters. Within
    // 200 bytes at most 65 fit: 65 * 3 + 4 = 199.
    EXPECT_EQ((saved.size() - 4) % 3, 0U) << "cut inside a character";
}

TEST(DownloadNames, taken_names_get_numbers_before_the_extension) {
    // Number 0 leaves the name as it is, so a caller can count up from zero.
    EXPECT_EQ(numbered_download_name("teachers.csv", 0), "teachers.csv");
    EXPECT_EQ(numbered_download_name("teachers.csv", 1), "teachers (1).csv");
    // Only the last dot starts the extension.
    EXPECT_EQ(numbered_download_name("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(numbered_download_name("download", 3), "download (3)");
}

}  // namespace
}  // namespace qb::platform
