// The compiled-in context and the embedded web build as the window receives them.
#include "app/context.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <regex>

#include "app/service_host.hpp"

namespace qb::app {
namespace {

// Expands an entry's Brotli bytes into text. A failed decode is recorded with EXPECT, because
// ASSERT cannot be used in a function that returns a value, and the caller then gets an empty
// string.
std::string decoded(const webhost::AssetEntry& entry) {
    auto bytes = webhost::decode_brotli(entry.brotli);
    EXPECT_TRUE(bytes);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size())
                 : std::string();
}

// Builds the source expression that a script-src directive uses to allow a script by its hash. The
// hash covers the exact bytes of the text, so one changed space gives another result. The 32
// digest bytes encode to 44 characters, and EVP_EncodeBlock adds a terminating zero, which fits
// the 64-byte buffer and ends the string built from it.
std::string digest_source(const std::string& text) {
    unsigned char digest[32];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    unsigned char base64[64] = {};
    EVP_EncodeBlock(base64, digest, 32);
    return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

TEST(Context, identity_and_window_are_fixed) {
    auto context = build_context();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->package.product_name, "Quillbrook School");
    EXPECT_EQ(context->package.version.text(), "2.1.1");
    EXPECT_EQ(context->package.identifier, "com.tovin.quillbrook.school");
    EXPECT_EQ(context->package.package_name, "quillbrook-school");
    // ASSERT rather than EXPECT, since the next line indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(context->windows.size(), 1U);
    const auto& window = context->windows[0];
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.title, "Quillbrook School");
    // Comparing tuples checks the size and then the minimum size in one step, so the order of the
    // fields must match on both sides.
    EXPECT_EQ(std::tie(window.width, window.height, window.min_width, window.min_height),
              std::make_tuple(1080, 700, 800, 500));
    EXPECT_FALSE(window.zoom_hotkeys);
    EXPECT_FALSE(window.incognito);
}

TEST(Context, carries_the_program_icon_as_the_window_icon) {
    auto context = build_context();
    ASSERT_TRUE(context);
    ASSERT_TRUE(context->icon);
    const auto& icon = *context->icon;
    EXPECT_EQ(std::tie(icon.width, icon.height), std::make_tuple(128U, 128U));
    // Four bytes a pixel make 128 * 128 * 4 = 65,536 bytes. The size has to hold before the pixel
    // lookups below index into the buffer.
    ASSERT_EQ(icon.rgba.size(), std::size_t{128} * 128 * 4);
    // A rounded tile: clear corners, an opaque middle.
    EXPECT_EQ(icon.rgba[3], 0U);
    // Rows lie one after another, so row 64, column 64 is pixel 64 * 128 + 64 = 8,256 and starts
    // at byte 33,024. Its alpha is the fourth byte, at 33,027.
    const std::size_t middle = (std::size_t{64} * 128 + 64) * 4;
    EXPECT_EQ(icon.rgba[middle + 3], 255U);
}

TEST(Context, policy_lists_its_directives_in_order_with_the_service_host) {
    // The origin is built from the same service_host() that the application offers, so a change of
    // host does not break this test. It must appear in img-src, media-src and connect-src. The
    // whole string is compared, so order and spacing count too.
    const std::string origin = std::string("https://") + service_host();
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
              "'self' data: blob: "
                  + origin + "; media-src 'self' blob: " + origin
                  + "; font-src 'self' data:; connect-src 'self' ipc: " + origin
                  + "; object-src 'none'; base-uri 'self'; form-action 'self'");
}

TEST(EmbeddedAssets, hold_the_eight_files_of_the_web_build) {
    const auto& table = embedded_assets();
    // Eight is the six fixed names checked below plus one script and one stylesheet with a hash in
    // their names.
    ASSERT_EQ(table.entries.size(), 8U);
    std::string bundle_key;
    std::string style_key;
    for (const auto& entry : table.entries) {
        SCOPED_TRACE(std::string(entry.key));
        // Comparing addresses also rules out duplicate keys: the lookup gives one address for a
        // key, so the second of two equal entries would fail here.
        EXPECT_EQ(table.find(entry.key), &entry);
        EXPECT_FALSE(decoded(entry).empty());
        // The eight characters after the prefix change with the build, so the key is recognised by
        // its shape, as in /assets/e-Ab3_x-9Z.js. regex_match has to cover the whole key, not just
        // a part of it.
        if (std::regex_match(std::string(entry.key),
                             std::regex("/assets/e-[A-Za-z0-9_-]{8}\\.js"))) {
            bundle_key = entry.key;
        }
        if (std::regex_match(std::string(entry.key),
                             std::regex("/assets/a-[A-Za-z0-9_-]{8}\\.css"))) {
            style_key = entry.key;
        }
    }
    for (const char* key : {"/index.html", "/capability-probe.js", "/legacy-redirect.js",
                            "/role-build.json", "/unsupported.html", "/unsupported.css"}) {
        EXPECT_NE(table.find(key), nullptr) << key;
    }
    // Both keys are looked up and dereferenced further down, so the test stops here if either was
    // not found.
    ASSERT_FALSE(bundle_key.empty());
    ASSERT_FALSE(style_key.empty());

    const std::string page = decoded(*table.find("/index.html"));
    // Keys start with a slash, and the dot in front turns them into the relative addresses that
    // the page uses.
    EXPECT_NE(
        page.find("<script type=\"module\" crossorigin src=\"." + bundle_key + "\"></script>"),
        std::string::npos);
    EXPECT_NE(page.find("<link rel=\"stylesheet\" crossorigin href=\"." + style_key + "\">"),
              std::string::npos);
    EXPECT_NE(page.find("<script nomodule src=\"./legacy-redirect.js\"></script>"),
              std::string::npos);
    // The redirect has to stand before the probe in the page. If it were missing, find would
    // return npos, the largest value, and the comparison would fail.
    EXPECT_LT(page.find("legacy-redirect.js"), page.find("capability-probe.js"));
    EXPECT_EQ(page.find("<script>"), std::string::npos);  // no inline script
    // The search leaves the tag open, so it also catches a style element that has attributes.
    EXPECT_EQ(page.find("<style"), std::string::npos);

    // The order is fixed: bundle, redirect, probe. Each digest is of the decoded text, not of the
    // Brotli bytes that the table stores.
    ASSERT_EQ(table.script_digests.size(), 3U);
    EXPECT_EQ(table.script_digests[0], digest_source(decoded(*table.find(bundle_key))));
    EXPECT_EQ(table.script_digests[1], digest_source(decoded(*table.find("/legacy-redirect.js"))));
    EXPECT_EQ(table.script_digests[2], digest_source(decoded(*table.find("/capability-probe.js"))));
}

TEST(EmbeddedAssets, role_build_manifest_lists_sorted_modules) {
    const std::string text = decoded(*embedded_assets().find("/role-build.json"));
    const auto manifest = webhost::OrderedJson::parse(text);
    ASSERT_TRUE(manifest.is_object());
    std::vector<std::string> keys;
    for (const auto& item : manifest.items()) {
        keys.push_back(item.key());
    }
    // Keys are compared in the order in which the file has them. A map that sorts its keys would
    // put appId first and fail.
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "appId", "sourceModules"}));
    EXPECT_EQ(manifest["schema"], 1);
    EXPECT_EQ(manifest["appId"], "school");
    const auto modules = manifest["sourceModules"].get<std::vector<std::string>>();
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end()));
    EXPECT_NE(std::find(modules.begin(), modules.end(), "apps/school/index.html"), modules.end());
    // Writing the parsed value out again must give the same bytes, so other indentation or a
    // newline at the end of the file would fail.
    EXPECT_EQ(text, manifest.dump(2));  // two spaces, one element a line
}

TEST(EmbeddedAssets, both_pages_are_served_with_the_policy) {
    const auto& table = embedded_assets();
    // The last two paths are not keys of the table, yet they must be answered with a page and
    // status 200 as well.
    for (const char* path : {"/", "/index.html", "/unsupported", "/no/such/route"}) {
        SCOPED_TRACE(path);
        auto response = webhost::serve_asset(table, content_security_policy(), path);
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, "text/html");
        ASSERT_EQ(response.headers.size(), 1U);
        const std::string& policy = response.headers[0].second;
        // The policy passed in has no digests, so serve_asset has to insert them after 'self' in
        // table order. The closing semicolon makes sure that nothing else follows them in the
        // directive.
        EXPECT_NE(policy.find("script-src 'self' " + table.script_digests[0] + " "
                              + table.script_digests[1] + " " + table.script_digests[2] + ";"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace qb::app
