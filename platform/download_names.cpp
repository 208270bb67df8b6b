/*
 * Cleans a suggested name in one pass and derives numbered variants from the result. Both
 * functions split at the same last dot, so the extension that survives shortening is also the one
 * that stays last after numbering. Nothing here touches the file system; whether a name is free is
 * for the caller to find out.
 */
#include "platform/download_names.hpp"

namespace qb::platform {
namespace {

// Well below the 255 bytes a name may have, leaving room for " (999)".
constexpr std::size_t k_max_name_bytes = 200;

bool is_continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// The extension including its dot, or empty; a dot at the very start is no extension.
std::size_t extension_start(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // Without an extension this is the name's length, so `substr` from it yields an empty
    // extension.
    return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

std::string download_base_name(std::string_view suggested) {
    const std::size_t separator = suggested.find_last_of("/\\");
    std::string_view base =
        separator == std::string_view::npos ? suggested : suggested.substr(separator + 1);
    while (!base.empty() && (base.front() == '.' || base.front() == ' ')) {
        base.remove_prefix(1);
    }
    while (!base.empty() && base.back() == ' ') {
        base.remove_suffix(1);
    }
    std::string name;
    for (const char byte : base) {
        const auto code = static_cast<unsigned char>(byte);
        name += code < 0x20U || code == 0x7FU ? '_' : byte;
    }
    if (name.size() > k_max_name_bytes) {
        const std::size_t dot = extension_start(name);
        std::string extension = name.substr(dot);
        if (extension.size() > k_max_name_bytes / 2) {
            extension.clear();
        }
        std::size_t keep = k_max_name_bytes - extension.size();
        // Steps back until the first byte dropped starts a character. With ".pdf", `keep` starts
        // at 196; if bytes 195 and 196 are continuation bytes and 194 is not, it ends at 194.
        while (keep > 0 && is_continuation(name[keep])) {
            --keep;
        }
        name = name.substr(0, keep) + extension;
    }
    if (name.empty()) {
        return std::string(k_default_download_name);
    }
    return name;
}

std::string numbered_download_name(std::string_view name, unsigned n) {
    if (n == 0) {
        return std::string(name);
    }
    // Only the last dot counts: "a.tar.gz" with 2 gives "a.tar (2).gz".
    const std::size_t dot = extension_start(name);
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")"
           + std::string(name.substr(dot));
}

}  // namespace qb::platform
