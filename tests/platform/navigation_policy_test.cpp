// The window's navigation rule. The real window also refuses data: and file: targets on its own
// (WebKit keeps an app:// page from opening them), so this rule is the one place where a fault
// for those schemes shows; tests/window tries the others in the real window.
#include "platform/navigation_policy.hpp"

#include <gtest/gtest.h>

namespace qb::platform {
namespace {

TEST(NavigationPolicy, only_the_application_origin_is_allowed) {
    constexpr std::string_view k_prefix = "app://localhost/";
    const struct {
        const char* uri;
        bool allowed;
    } cases[] = {
        {"app://localhost/index.html", true},
        {"app://localhost/unsupported.html?x#y", true},
        {"https://example.invalid/", false},
        {"http://localhost/", false},
        {"data:text/html,<p>away</p>", false},
        {"file:///etc/hostname", false},
        {"blob:app://localhost/0b6f3c1e-1d2a-4c3b-9e8f-5a6b7c8d9e0f", false},
        {"about:blank", false},
        {"about:srcdoc", false},
        {"javascript:alert(1)", false},
        {"app://localhost.example.invalid/index.html", false},
        {"app://localhost", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(navigation_allowed(c.uri, k_prefix), c.allowed);
    }
    EXPECT_FALSE(navigation_allowed("app://localhost/index.html", ""));
}

TEST(NavigationPolicy, only_the_application_own_blobs_are_saved_as_downloads) {
    constexpr std::string_view k_prefix = "app://localhost/";
    const struct {
        const char* uri;
        bool saved;
    } cases[] = {
        {"blob:app://localhost/0b6f3c1e-1d2a-4c3b-9e8f-5a6b7c8d9e0f", true},
        {"blob:https://example.invalid/0b6f3c1e-1d2a-4c3b-9e8f-5a6b7c8d9e0f", false},
        {"blob:app://localhost.example.invalid/0b6f3c1e", false},
        {"blob:null/0b6f3c1e", false},
        {"app://localhost/index.html", false},
        {"data:text/csv,a", false},
        {"blob:", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(saved_as_download(c.uri, k_prefix), c.saved);
    }
    EXPECT_FALSE(saved_as_download("blob:app://localhost/0b6f3c1e", ""));
}

}  // namespace
}  // namespace qb::platform
