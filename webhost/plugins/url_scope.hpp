// URL scopes of the HTTP bridge and the link opener. A URL from the page is parsed once, with
// the same parser that later connects, and every check works on the parsed parts, never on the
// raw text: the scheme, the host and port, and a path that must already be in normal form (no
// dot segments, no empty segments, no encoded dot, slash, backslash or percent). User names and
// passwords are refused outright.
//
// A scope pattern is "<scheme>://<host>[:<port>]/<path glob>", where "*" in the path matches any
// run of characters ("**" likewise): "https://h/api/*" admits every path that begins with "/api/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/permissions.hpp"

namespace qb::webhost {

struct CheckedUrl {
    std::string text;  // the parsed URL written back out: what is sent or opened
    std::string scheme;
    std::string host;  // lower case
    std::uint16_t port = 0;
    std::string path;
    std::string query;
    std::string fragment;
};

struct UrlPattern {
    std::string scheme;
    std::string host;  // lower case
    std::uint16_t port = 0;
    std::string path_glob;
};

// The refusal of a URL that the call's scope does not admit (or that does not parse).
inline constexpr std::string_view k_url_not_in_scope =
    "the URL is not allowed by the scope of this command";

Result<CheckedUrl> parse_checked_url(std::string_view text);
Result<UrlPattern> parse_url_pattern(std::string_view pattern);
bool pattern_matches(const UrlPattern& pattern, const CheckedUrl& url);

// Allowed when some allow entry's "url" pattern matches and no deny entry's does. An entry
// that is not {"url": pattern} with a valid pattern matches nothing.
bool scope_allows(const CallScopes& scopes, const CheckedUrl& url);

}  // namespace qb::webhost
