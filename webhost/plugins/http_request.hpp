// The page's request record for `plugin:http|fetch`, read and checked before anything is sent:
// its shape, the method, the headers, the body bytes, the redirect and time-out settings, and
// the URL against the call's scope. The record may carry the session token and a password, so
// it is parsed into buffers that are wiped when freed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/secure.hpp"
#include "webhost/json.hpp"
#include "webhost/permissions.hpp"
#include "webhost/plugins/url_scope.hpp"

namespace qb::webhost {

// JSON whose every heap allocation (strings, arrays, objects) is wiped when freed.
using SecureJson = nlohmann::basic_json<std::map, std::vector, SecureString::Base, bool,
                                        std::int64_t, std::uint64_t, double, ZeroingAllocator>;

struct HttpRequest {
    std::string method;  // upper case for the standard methods
    CheckedUrl url;
    std::vector<std::pair<std::string, SecureString>> headers;
    std::optional<SecureBytes> body;
    std::uint32_t max_redirections = 0;
    std::optional<std::uint64_t> connect_timeout_ms;
};

Result<HttpRequest> parse_fetch_request(std::span<const std::byte> payload,
                                        const CallScopes& scopes);

// The scope check that every redirect hop repeats.
Result<CheckedUrl> check_url_in_scope(std::string_view url, const CallScopes& scopes);

// Whether the page may set this request header; fetch silently drops the others.
bool page_may_set_header(std::string_view name);

// Statuses whose answers never have a body.
bool status_has_no_body(long status);

}  // namespace qb::webhost
