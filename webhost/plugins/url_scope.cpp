/*
 * Takes URLs apart and decides whether a call's scope admits them. parse_checked_url validates the
 * text, lets libcurl split it, and refuses paths that a server could read differently from the
 * scope check. scope_allows then parses each scope entry with parse_url_pattern and compares it
 * with the result. Both sides lower-case scheme and host and fill in a missing port, so that these
 * parts can be compared by plain equality.
 */
#include "webhost/plugins/url_scope.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "base/hex.hpp"
#include "webhost/plugins/curl_handles.hpp"

namespace qb::webhost {
namespace {

constexpr std::size_t k_max_url_length = 8192;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A path in the form that the server will see: no segment that a resolver could move, and no
// escape that decodes to a separator, a dot or another escape.
bool path_is_normal(std::string_view path) {
    if (!path.starts_with('/')) {
        return false;
    }
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            continue;
        }
        // An escape needs two hex digits after it: in `/a%2` the percent sign is at 2 and the size
        // is 4, so it is refused as cut short.
        if (i + 2 >= path.size() || hex_value(path[i + 1]) < 0 || hex_value(path[i + 2]) < 0) {
            return false;
        }
        // `%2e` gives 2 * 16 + 14 = 46, a dot, and is refused; `%20` gives 32 and passes. An
        // escaped percent sign is refused because a second decoding could turn `%252e` into a dot.
        const char decoded =
            static_cast<char>(hex_value(path[i + 1]) * 16 + hex_value(path[i + 2]));
        if (decoded == '.' || decoded == '/' || decoded == '\\' || decoded == '%') {
            return false;
        }
    }
    std::size_t start = 1;
    // Running up to and including the size lets the empty segment after a final slash be visited.
    // `/a/` passes because that segment is the last one, while `/a//b` fails on the empty segment
    // in the middle.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if ((segment.empty() && !last) || segment == "." || segment == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars reports 65536 as out of range and stops early at the "x" of "80x", so the end
    // must be compared too. Port 0 is refused.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()
        || port == 0) {
        return std::nullopt;
    }
    return port;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "https") {
        return 443;
    }
    if (scheme == "http") {
        return 80;
    }
    // A pattern with any other scheme has to name its port, or parse_url_pattern refuses it.
    return std::nullopt;
}

// One part of a parsed URL; nothing when the URL does not have it.
std::optional<std::string> url_part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    // Takes over curl's allocation, which is released after the copy in the return value has been
    // made.
    curl::Text owned(raw);
    return std::string(raw);
}

Failure<Error> not_valid() {
    return fail("the URL is not valid");
}

}  // namespace

Result<CheckedUrl> parse_checked_url(std::string_view text) {
    if (text.empty() || text.size() > k_max_url_length) {
        return not_valid();
    }
    // Admits printable ASCII without the space. Backslash is excluded because some parsers read it
    // as a slash. Refusing NUL also ensures that the C string handed to curl below is not cut
    // short.
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x21 || b > 0x7E || c == '\\') {
            return not_valid();
        }
    }
    if (!curl::global_init()) {
        return fail("the URL parser is not available");
    }
    curl::Url url(curl_url());
    if (!url) {
        return fail("the URL parser is not available");
    }
    // curl needs a terminated string, which a string_view does not promise.
    const std::string owned(text);
    // Without CURLU_PATH_AS_IS curl would resolve dot segments itself, and path_is_normal would
    // never see them. As no flag allows guessing a scheme, text without one fails.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(),
                     CURLU_PATH_AS_IS | CURLU_DISALLOW_USER)
        != CURLUE_OK) {
        return not_valid();
    }
    for (const CURLUPart forbidden :
         {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_ZONEID}) {
        if (url_part(url.get(), forbidden)) {
            return not_valid();
        }
    }
    CheckedUrl checked;
    auto scheme = url_part(url.get(), CURLUPART_SCHEME);
    auto host = url_part(url.get(), CURLUPART_HOST);
    // CURLU_DEFAULT_PORT supplies the scheme's port when the URL names none, for example 443 for
    // https, so an explicit and an implied port compare equal.
    auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    auto path = url_part(url.get(), CURLUPART_PATH);
    auto whole = url_part(url.get(), CURLUPART_URL);
    if (!scheme || !host || host->empty() || !port || !path || !whole) {
        return not_valid();
    }
    const auto port_number = parse_port(*port);
    if (!port_number || !path_is_normal(*path)) {
        return not_valid();
    }
    checked.scheme = lower(*scheme);
    checked.host = lower(*host);
    checked.port = *port_number;
    checked.path = std::move(*path);
    // An absent and an empty query both end up as an empty string, and likewise for the fragment.
    checked.query = url_part(url.get(), CURLUPART_QUERY).value_or("");
    checked.fragment = url_part(url.get(), CURLUPART_FRAGMENT).value_or("");
    checked.text = std::move(*whole);
    return checked;
}

Result<UrlPattern> parse_url_pattern(std::string_view pattern) {
    const auto separator = pattern.find("://");
    if (separator == std::string_view::npos || separator == 0) {
        return fail("not a URL pattern");
    }
    UrlPattern parsed;
    parsed.scheme = lower(pattern.substr(0, separator));
    std::string_view rest = pattern.substr(separator + 3);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return fail("not a URL pattern");
    }
    std::string_view authority = rest.substr(0, slash);
    parsed.path_glob = std::string(rest.substr(slash));
    std::string_view port_text;
    // An IPv6 host contains colons, so its port is looked for only after the closing bracket. In
    // `[::1]:8443` the bracket is at 4 and the port text starts at 6. The brackets stay on the
    // host because curl reports them there too.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) {
            return fail("not a URL pattern");
        }
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return fail("not a URL pattern");
            }
            port_text = authority.substr(close + 2);
        }
        authority = authority.substr(0, close + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        port_text = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) {
        return fail("not a URL pattern");
    }
    parsed.host = lower(authority);
    // Empty port text, also after a trailing colon, means the scheme's default. A `*` as port does
    // not parse and fails the pattern.
    const auto port = port_text.empty() ? default_port(parsed.scheme) : parse_port(port_text);
    if (!port) {
        return fail("not a URL pattern");
    }
    parsed.port = *port;
    return parsed;
}

// Only the path is globbed; a `*` in the pattern's host is compared as an ordinary character.
// Query and fragment play no part.
bool pattern_matches(const UrlPattern& pattern, const CheckedUrl& url) {
    return pattern.scheme == url.scheme && pattern.host == url.host && pattern.port == url.port
           && glob_matches(pattern.path_glob, url.path);
}

bool scope_allows(const CallScopes& scopes, const CheckedUrl& url) {
    const auto matches = [&url](const ScopeValue& value) {
        if (!value.is_object() || !value.contains("url") || !value["url"].is_string()) {
            return false;
        }
        const auto pattern = parse_url_pattern(value["url"].get<std::string>());
        return pattern && pattern_matches(*pattern, url);
    };
    // A matching deny entry outweighs any allow entry, and an empty allow list admits nothing.
    return std::any_of(scopes.allow.begin(), scopes.allow.end(), matches)
           && std::none_of(scopes.deny.begin(), scopes.deny.end(), matches);
}

}  // namespace qb::webhost
