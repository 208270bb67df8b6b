// URL scopes on parsed URLs: what the service host's two patterns admit and what they refuse,
// including the tricks that text matching would let through.
#include "webhost/plugins/url_scope.hpp"

#include <gtest/gtest.h>

namespace qb::webhost {
namespace {

// Puts the pattern into a single allow entry and leaves the deny list empty, so that any refusal
// comes from the pattern itself or from the URL parser. A test that needs denials adds them to the
// result.
CallScopes scope_of(const std::string& pattern) {
    return CallScopes{{Json{{"url", pattern}}}, {}};
}

// One URL with the answers expected under the narrow and the wide pattern. The first pattern
// covers a part of what the second covers, so a row with `api` true must have `site` true as well.
struct ScopeCase {
    const char* url;
    bool api;   // admitted by "https://school.example/api/*"
    bool site;  // admitted by "https://school.example/**"
};

TEST(UrlScope, service_patterns_admit_only_normal_https_urls_of_the_host) {
    const CallScopes api = scope_of("https://school.example/api/*");
    const CallScopes site = scope_of("https://school.example/**");
    const ScopeCase cases[] = {
        {"https://school.example/api/auth/me", true, true},
        {"https://school.example/api/", true, true},
        {"https://school.example/api/x?next=../../etc&token=", true, true},
        {"https://SCHOOL.example/api/x", true, true},
        {"HTTPS://school.example/api/x", true, true},
        {"https://school.example:443/api/x", true, true},
        {"https://school.example/privacy/", false, true},
        {"https://school.example/", false, true},
        {"https://school.example/uploads/a.png", false, true},
        {"https://school.example/api", false, true},
        {"https://school.example/API/x", false, true},
        {"https://school.example/apix/y", false, true},
        {"http://school.example/api/x", false, false},
        {"https://school.example:444/api/x", false, false},
        {"https://other.example/api/x", false, false},
        {"https://school.example.evil.example/api/x", false, false},
        {"https://evil.example/api/x#https://school.example/api/", false, false},
        {"https://school.example@evil.example/api/x", false, false},
        {"https://user@school.example/api/x", false, false},
        {"https://user:pw@school.example/api/x", false, false},
        {"https://school.example/api/../outside", false, false},
        {"https://school.example/api/./x", false, false},
        {"https://school.example/api/x/..", false, false},
        {"https://school.example/api/%2e%2e/outside", false, false},
        {"https://school.example/api/%2E./outside", false, false},
        {"https://school.example/api/a%2Fb", false, false},
        {"https://school.example/api/a%2fb", false, false},
        {"https://school.example/api/a%5cb", false, false},
        {"https://school.example/api/a%252fb", false, false},
        {"https://school.example/api/a%zz", false, false},
        {"https://school.example/api//x", false, false},
        {"https://school.example\\@evil.example/api/x", false, false},
        {"https://school.example/api/a b", false, false},
        {"https://school.example/api/\x01", false, false},
        {"https://school.example/api/\xc3\xa9", false, false},
        {"mailto:office@school.example", false, false},
        {"tel:+4912345", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"//school.example/api/x", false, false},
        {"/api/x", false, false},
        {"", false, false},
    };
    for (const ScopeCase& row : cases) {
        SCOPED_TRACE(row.url);
        const auto parsed = parse_checked_url(row.url);
        // A URL that does not parse counts as refused. The table therefore fixes only the joint
        // answer of parser and scope, not which of the two said no.
        EXPECT_EQ(parsed && scope_allows(api, *parsed), row.api);
        EXPECT_EQ(parsed && scope_allows(site, *parsed), row.site);
    }
}

TEST(UrlScope, the_checked_text_is_the_parsed_url_written_back_out) {
    const auto parsed = parse_checked_url("HTTPS://School.Example/api/x?y=1");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, "https");
    EXPECT_EQ(parsed->host, "school.example");
    // The URL names no port, so this one is filled in from the scheme.
    EXPECT_EQ(parsed->port, 443);
    EXPECT_EQ(parsed->path, "/api/x");
    EXPECT_EQ(parsed->query, "y=1");
    // Position 0 means that the text starts with the lower-case scheme, although the input wrote
    // it in capitals.
    EXPECT_EQ(parsed->text.find("https://"), 0U);
}

TEST(UrlScope, deny_entries_win_and_malformed_entries_match_nothing) {
    const auto url = parse_checked_url("https://school.example/api/x");
    ASSERT_TRUE(url);
    CallScopes scopes = scope_of("https://school.example/api/*");
    // The same URL now matches the allow pattern and this deny entry, and the denial has to
    // decide.
    scopes.deny.push_back(Json{{"url", "https://school.example/api/x"}});
    EXPECT_FALSE(scope_allows(scopes, *url));
    // Each entry is malformed in its own way: a bare string instead of an object, a url that is a
    // number, an object without a url, and a pattern without a scheme. Each stands alone in the
    // allow list, so an entry read too generously would show up as an admitted URL.
    for (const Json& entry : {Json("https://school.example/api/*"), Json{{"url", 5}},
                              Json::object(), Json{{"url", "school.example/api/*"}}}) {
        SCOPED_TRACE(entry.dump());
        EXPECT_FALSE(scope_allows(CallScopes{{entry}, {}}, *url));
    }
    // With no entries at all nothing is admitted: an empty scope is not an open one.
    EXPECT_FALSE(scope_allows(CallScopes{}, *url));
}

TEST(UrlScope, a_pattern_with_a_port_admits_only_that_port) {
    const CallScopes scopes = scope_of("https://localhost:8443/api/*");
    for (const auto& [url, expected] :
         std::vector<std::pair<std::string, bool>>{{"https://localhost:8443/api/x", true},
                                                   {"https://localhost/api/x", false},
                                                   {"https://localhost:8444/api/x", false},
                                                   {"https://127.0.0.1:8443/api/x", false}}) {
        SCOPED_TRACE(url);
        const auto parsed = parse_checked_url(url);
        EXPECT_EQ(parsed && scope_allows(scopes, *parsed), expected);
    }
}

}  // namespace
}  // namespace qb::webhost
