/*
 * Turns the payload of a fetch call into a checked HttpRequest, or into the first failure met on
 * the way. parse_fetch_request leads: it parses the JSON, refuses settings that the bridge does
 * not honour, lets one reader per setting take its part out of the clientConfig object, and ends
 * with the URL. A reader's failure goes straight back to the caller through QB_TRY_ASSIGN, so a
 * half-filled request never leaves. No state is kept between calls, and the scope check and header
 * rule can be called on their own.
 */
#include "webhost/plugins/http_request.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "webhost/args.hpp"
#include "webhost/plugins/http_text.hpp"

namespace qb::webhost {
namespace {

constexpr std::string_view k_command = "fetch";
constexpr std::size_t k_max_method_length = 32;
constexpr std::size_t k_max_header_name_length = 256;
constexpr std::size_t k_max_headers = 128;
constexpr std::uint32_t k_max_redirections = 20;

// Accepts the characters of an HTTP token, so no space, colon or control character can reach the
// request line or a header name. The cast is needed because isalnum is undefined for negative
// values, which bytes above 0x7F become where char is signed.
bool is_token(std::string_view text) {
    static constexpr std::string_view k_marks = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0
               || k_marks.find(c) != std::string_view::npos;
    });
}

Failure<Error> bad(std::string_view key, std::string_view why) {
    return fail(argument_error(k_command, key, why));
}

// A missing key and JSON null both mean "not set".
const SecureJson* optional_member(const SecureJson& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    // The pointer leads into `object`, so it is usable only as long as that JSON lives unchanged.
    return &*found;
}

Result<std::string> read_method(const SecureJson& config) {
    // Looked up without optional_member because the method is required: a null here is answered
    // with "expected a string", not treated as unset.
    const auto found = config.find("method");
    if (found == config.end()) {
        return bad("clientConfig.method", "missing required key");
    }
    if (!found->is_string()) {
        return bad("clientConfig.method", "expected a string");
    }
    const std::string method(found->get_ref<const SecureJson::string_t&>());
    if (method.size() > k_max_method_length || !is_token(method)) {
        return bad("clientConfig.method", "expected an HTTP method");
    }
    // Compared in upper case so that "connect" or "Trace" is refused as well.
    const std::string normal = upper(method);
    if (normal == "CONNECT" || normal == "TRACE" || normal == "TRACK") {
        return fail("the method " + method + " is not allowed");
    }
    // Standard methods come back in upper case, which the exact comparisons with "GET", "HEAD" and
    // "POST" later on rely on. Other methods keep their spelling, since HTTP methods are
    // case-sensitive: "patch" becomes "PATCH", but "Purge" stays "Purge".
    for (const char* standard : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"}) {
        if (normal == standard) {
            return normal;
        }
    }
    return method;
}

Result<std::vector<std::pair<std::string, SecureString>>> read_headers(const SecureJson& config) {
    std::vector<std::pair<std::string, SecureString>> headers;
    const SecureJson* list = optional_member(config, "headers");
    if (list == nullptr) {
        return headers;
    }
    // The limit counts the pairs as sent, including those dropped below: 128 pass, 129 fail.
    if (!list->is_array() || list->size() > k_max_headers) {
        return bad("clientConfig.headers", "expected a list of [name, value] pairs");
    }
    for (const SecureJson& pair : *list) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
            return bad("clientConfig.headers", "expected a list of [name, value] pairs");
        }
        const auto& name = pair[0].get_ref<const SecureJson::string_t&>();
        const auto& value = pair[1].get_ref<const SecureJson::string_t&>();
        if (name.size() > k_max_header_name_length || !is_token(name)) {
            return bad("clientConfig.headers", "a header name is not valid");
        }
        // A line break or NUL would let one header smuggle in others.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != SecureJson::string_t::npos) {
            return bad("clientConfig.headers", "a header value is not valid");
        }
        // Dropped only after the checks above, so a malformed pair fails the whole request even if
        // its name would have been skipped.
        if (!page_may_set_header(name)) {
            continue;
        }
        // For a value of space, tab, "ab", space, `first` is 2 and `last` is 3, so two characters
        // are copied. A value of nothing but blanks gives npos and stays empty; the header is
        // still kept, and prepare_handle has a form for it.
        const auto first = value.find_first_not_of(" \t");
        const auto last = value.find_last_not_of(" \t");
        SecureString trimmed;
        if (first != SecureJson::string_t::npos) {
            trimmed.assign(value.data() + first, last - first + 1);
        }
        headers.emplace_back(std::string(name), std::move(trimmed));
    }
    return headers;
}

Result<std::optional<SecureBytes>> read_body(const SecureJson& config) {
    const SecureJson* data = optional_member(config, "data");
    if (data == nullptr) {
        // No value means no body at all, whereas an empty list yields a body of zero bytes.
        // parse_fetch_request and prepare_handle tell the two apart.
        return std::optional<SecureBytes>();
    }
    if (!data->is_array()) {
        return bad("clientConfig.data", "expected a list of bytes");
    }
    SecureBytes body;
    body.reserve(data->size());
    for (const SecureJson& value : *data) {
        // The parser stores only non-negative integers as unsigned, so -1 and 1.0 fail the first
        // test and 256 the second. The range test has to precede the cast to a byte, which would
        // turn 256 into 0.
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() > 255U) {
            return bad("clientConfig.data", "expected a list of bytes");
        }
        body.push_back(static_cast<std::byte>(value.get<std::uint64_t>()));
    }
    return std::optional<SecureBytes>(std::move(body));
}

Result<std::optional<std::uint64_t>> read_unsigned(const SecureJson& config, const char* key) {
    const SecureJson* value = optional_member(config, key);
    if (value == nullptr) {
        return std::optional<std::uint64_t>();
    }
    // Negative numbers and fractions are refused, and so is an integer too large for 64 bits,
    // because the parser stores that as a floating-point number.
    if (!value->is_number_unsigned()) {
        return bad(std::string("clientConfig.") + key, "expected a non-negative integer");
    }
    return std::optional<std::uint64_t>(value->get<std::uint64_t>());
}

}  // namespace

bool page_may_set_header(std::string_view name) {
    // The names that fetch keeps for the user agent: connection management, framing, cookies
    // (the bridge keeps its own) and origin information.
    static constexpr std::array<std::string_view, 21> k_forbidden = {
        "accept-charset",
        "accept-encoding",
        "access-control-request-headers",
        "access-control-request-method",
        "connection",
        "content-length",
        "cookie",
        "cookie2",
        "date",
        "dnt",
        "expect",
        "host",
        "keep-alive",
        "origin",
        "referer",
        "set-cookie",
        "te",
        "trailer",
        "transfer-encoding",
        "upgrade",
        "via"};
    // The table is in lower case and header names ignore case, so the name is lowered first. The
    // two prefixes cover whole families, such as "Sec-Fetch-Mode".
    const std::string normal = lower(name);
    if (normal.starts_with("proxy-") || normal.starts_with("sec-")) {
        return false;
    }
    return std::find(k_forbidden.begin(), k_forbidden.end(), normal) == k_forbidden.end();
}

bool status_has_no_body(long status) {
    return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

Result<CheckedUrl> check_url_in_scope(std::string_view url, const CallScopes& scopes) {
    auto checked = parse_checked_url(url);
    // A URL that does not parse and one outside the scope get the same message, so the page cannot
    // tell which it was.
    if (!checked || !scope_allows(scopes, *checked)) {
        return fail(std::string(k_url_not_in_scope));
    }
    return checked;
}

Result<HttpRequest> parse_fetch_request(std::span<const std::byte> payload,
                                        const CallScopes& scopes) {
    const std::string_view text = as_text(payload);
    // The last argument turns exceptions off: malformed JSON comes back as a discarded value,
    // which the next line tests for.
    const SecureJson args = SecureJson::parse(text.begin(), text.end(), nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
        return fail("command plugin:http|fetch expects a JSON object of arguments");
    }
    const auto found = args.find("clientConfig");
    if (found == args.end()) {
        return bad("clientConfig", "missing required key");
    }
    if (!found->is_object()) {
        return bad("clientConfig", "expected an object");
    }
    const SecureJson& config = *found;
    // Missing and null pass. Anything else is refused whatever it holds, even an empty object or
    // false.
    if (optional_member(config, "proxy") != nullptr) {
        return fail("the HTTP bridge does not use a proxy");
    }
    if (optional_member(config, "danger") != nullptr) {
        return fail("the HTTP bridge does not relax certificate checks");
    }

    HttpRequest request;
    QB_TRY_ASSIGN(request.method, read_method(config));
    // Presence and type are settled here, but the text is read at the end; the iterator stays
    // valid because `args` is const and outlives it.
    const auto url = config.find("url");
    if (url == config.end()) {
        return bad("clientConfig.url", "missing required key");
    }
    if (!url->is_string()) {
        return bad("clientConfig.url", "expected a string");
    }
    QB_TRY_ASSIGN(request.headers, read_headers(config));
    QB_TRY_ASSIGN(request.body, read_body(config));
    // An empty list counts as a body here, so a GET with `"data": []` is refused too.
    if (request.body && (request.method == "GET" || request.method == "HEAD")) {
        return fail("a " + request.method + " request cannot have a body");
    }
    QB_TRY_ASSIGN(const std::optional<std::uint64_t> redirections,
                  read_unsigned(config, "maxRedirections"));
    // Unset gives 0 and 50 gives 20. The minimum is taken in 64 bits before the cast; otherwise
    // 4294967297 would wrap to 1 instead of being capped at 20.
    request.max_redirections = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(redirections.value_or(0), k_max_redirections));
    QB_TRY_ASSIGN(const std::optional<std::uint64_t> connect_timeout,
                  read_unsigned(config, "connectTimeout"));
    // Zero is treated as unset, so prepare_handle falls back to the bridge's own limit; passed on
    // to curl, 0 would select curl's built-in default.
    if (connect_timeout && *connect_timeout > 0) {
        request.connect_timeout_ms = connect_timeout;
    }
    // The URL is checked last so that a refused URL is the answer only to a well-formed record.
    QB_TRY_ASSIGN(request.url,
                  check_url_in_scope(url->get_ref<const SecureJson::string_t&>(), scopes));
    return request;
}

}  // namespace qb::webhost
