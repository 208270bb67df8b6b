/*
 * Judges names for saving and builds names for picked images. A save name is accepted or refused
 * as it stands, while an image name is repaired: the stem is filtered, cut and trimmed until it is
 * usable or replaced by a numbered name. Both ways share one test for forbidden characters, which
 * works on decoded code points.
 */
#include "core/files/file_names.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/common/utf8.hpp"

namespace qb::core {
namespace {

constexpr std::size_t k_max_save_name_bytes = 120;
constexpr std::size_t k_max_image_stem_characters = 64;
constexpr std::u32string_view k_forbidden = U"/\\:<>\"|?*";

// Must be given code points, not bytes: the UTF-8 form of "À" is C3 80, and its second byte would
// pass for a control character.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool is_forbidden(char32_t c) {
    return is_control(c) || k_forbidden.find(c) != std::u32string_view::npos;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // std::toupper is undefined for negative values, which a plain char above 0x7F can be,
        // hence the cast.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool is_reserved_device_name(std::string_view first_part) {
    const std::string upper = ascii_upper(first_part);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") {
        return true;
    }
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT"))
           && upper[3] >= '1' && upper[3] <= '9';
}

// Only `text` is lowered, so `suffix` must be lower case already: "A.PDF" matches ".pdf", but
// nothing matches ".PDF". The size test keeps the start iterator inside `text`.
bool ends_with_ascii_case_blind(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size()
           && std::equal(
               suffix.begin(), suffix.end(), text.end() - suffix.size(),
               [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

bool check_save_file_name(std::string_view name, SaveKind kind) {
    const auto first_dot = name.find('.');
    if (first_dot == std::string_view::npos) {
        return false;
    }
    // Windows reserves these names whatever extension follows, so "con.report.pdf" is refused for
    // its "con".
    if (is_reserved_device_name(name.substr(0, first_dot))) {
        return false;
    }
    // The limit counts bytes: with ".pdf" taking 4, a name of three-byte Chinese characters may
    // have 38 of them.
    if (name.size() > k_max_save_name_bytes || name.starts_with('.') || name.ends_with('.')
        || name.ends_with(' ')) {
        return false;
    }
    const auto code_points = decode_utf8(name);
    if (!code_points || std::any_of(code_points->begin(), code_points->end(), is_forbidden)) {
        return false;
    }
    return ends_with_ascii_case_blind(name, kind == SaveKind::Pdf ? ".pdf" : ".csv");
}

std::optional<std::string_view> file_stem(std::string_view file_name) {
    if (file_name.empty() || file_name == "." || file_name == "..") {
        return std::nullopt;
    }
    // "scan.v2.png" gives "scan.v2". The result is a view into `file_name` and must not outlive
    // it.
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return file_name;
    }
    return file_name.substr(0, dot);
}

std::string safe_image_name(std::optional<std::string_view> stem, std::size_t position,
                            std::string_view extension) {
    std::u32string base = U"Quillbrook-image";
    if (stem) {
        if (auto code_points = decode_utf8(*stem)) {
            base = std::move(*code_points);
        }
    }
    std::u32string kept;
    for (const char32_t c : base) {
        // Only kept characters count towards the limit, so forbidden ones do not shorten the name.
        if (kept.size() == k_max_image_stem_characters) {
            break;
        }
        if (!is_forbidden(c)) {
            kept += c;
        }
    }
    // Trimming comes after the cut, which may itself have left a dot or space at the end.
    const auto strip = [](char32_t c) { return c == U'.' || c == U' '; };
    const auto first = std::find_if_not(kept.begin(), kept.end(), strip);
    // base() points one past the last character to keep. For " . " `first` is at 3 and `last` at
    // 0, so the test below catches it.
    const auto last = std::find_if_not(kept.rbegin(), kept.rend(), strip).base();
    // A stem made only of dots and spaces would leave a hidden ".png": it takes the fallback
    // name as an empty one does.
    if (first >= last) {
        return "Quillbrook-" + std::to_string(position) + "." + std::string(extension);
    }
    return encode_utf8(std::u32string_view(&*first, static_cast<std::size_t>(last - first))) + "."
           + std::string(extension);
}

}  // namespace qb::core
