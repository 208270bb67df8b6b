#include "webhost/context.hpp"

#include <charconv>

namespace qb::webhost {

std::string SemanticVersion::text() const {
    std::string out =
        std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    if (!pre_release.empty()) {
        out += "-" + pre_release;
    }
    if (!build.empty()) {
        out += "+" + build;
    }
    return out;
}

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion version;
    const auto plus = text.find('+');
    if (plus != std::string_view::npos) {
        version.build = std::string(text.substr(plus + 1));
        text = text.substr(0, plus);
    }
    const auto dash = text.find('-');
    if (dash != std::string_view::npos) {
        version.pre_release = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
    }
    std::uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = text.find('.');
        const std::string_view digits = i < 2 ? text.substr(0, dot) : text;
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0')
            || (i < 2 && dot == std::string_view::npos)) {
            return fail("not a semantic version");
        }
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
        if (error != std::errc{} || end != digits.data() + digits.size()) {
            return fail("not a semantic version");
        }
        if (i < 2) {
            text = text.substr(dot + 1);
        }
    }
    return version;
}

}  // namespace qb::webhost
