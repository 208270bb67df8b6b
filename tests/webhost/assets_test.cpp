// The asset protocol: lookup order, decoding, content types and the page policy.
#include "webhost/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace qb::webhost {
namespace {

// EXPECT is used because a gtest ASSERT returns without a value, which does not compile in a
// function that returns one.
std::vector<std::uint8_t> compress(std::string_view text) {
    // The size has two roles: it goes in as the room available and comes back as the number of
    // bytes written. The buffer has to be cut to it afterwards, or zero bytes would trail the
    // stream and make it corrupt.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size()) + 16;
    std::vector<std::uint8_t> out(size);
    EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                      reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                      out.data()));
    out.resize(size);
    return out;
}

// A small table laid out the way the build lays it out.
struct TableFixture {
    // The entries are built in a second loop, once keys and blobs have stopped growing, so nothing
    // an entry may refer to moves afterwards.
    explicit TableFixture(std::vector<std::pair<std::string, std::string>> files) {
        for (auto& [key, text] : files) {
            keys.push_back(key);
            blobs.push_back(compress(text));
        }
        for (std::size_t i = 0; i < keys.size(); ++i) {
            entries.push_back(AssetEntry{keys[i], blobs[i]});
        }
        // A slot holds an index into the entries, or -1 when free. There are 16 slots, a power of
        // two, so masking with 15 gives the hash modulo 16.
        slots.assign(16, -1);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::size_t at = asset_key_hash(entries[i].key) & 15U;
            // A taken slot sends the search to the next one, wrapping at the end: from 15 it goes
            // on to 0. The loop ends only at a free slot, so a fixture can hold at most 16 files.
            while (slots[at] >= 0) {
                at = (at + 1) & 15U;
            }
            slots[at] = static_cast<std::int32_t>(i);
        }
        // The table refers to this fixture's own vectors: tests change an entry later and the
        // table serves the change. A copied fixture would therefore have a table that still refers
        // to the original.
        table.entries = entries;
        table.slots = slots;
        table.script_digests = {"'sha256-A='", "'sha256-B='", "'sha256-C='"};
        table.page_digests = {{"/index.html", {}}, {"/unsupported.html", {}}};
    }

    // The bytes are copied into the returned string by length, so it outlives the local response
    // and may contain NUL.
    std::string body_of(std::string_view path) {
        auto response = serve_asset(table, "default-src 'self'; script-src 'self'", path);
        return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
    }

    std::vector<std::string> keys;
    std::vector<std::vector<std::uint8_t>> blobs;
    std::vector<AssetEntry> entries;
    std::vector<std::int32_t> slots;
    AssetTable table;
};

TableFixture sample() {
    // The fixture is built directly in the caller's variable, with no copy or move, so the table's
    // references into it stay valid.
    return TableFixture({{"/index.html", "APP"},
                         {"/unsupported.html", "OLD"},
                         {"/role-build.json", "{}"},
                         {"/docs/index.html", "DOCS"},
                         {"/capability-probe.js", "probe"},
                         {"/assets/a-x.css", "css"}});
}

TEST(AssetLookup, falls_back_in_order_and_never_leaves_the_table) {
    auto fixture = sample();
    // A missing leading slash is supplied, "/unsupported" finds its .html file and "/docs" finds
    // the index page inside it. Whatever matches no key gets the application's page, including
    // paths with dots, which are just keys that do not exist. The trailing slash on the script's
    // name is not dropped, so that path gets "APP" and not "probe".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "APP"},
        {"/", "APP"},
        {"", "APP"},
        {"/unsupported", "OLD"},
        {"/unsupported.html", "OLD"},
        {"/docs", "DOCS"},
        {"/role-build.json", "{}"},
        {"role-build.json", "{}"},
        {"/no/such/page", "APP"},
        {"/../../etc/passwd", "APP"},
        {"/%2e%2e/secret", "APP"},
        {"/INDEX.HTML", "APP"},
        {"/capability-probe.js/", "APP"},
    };
    for (const auto& [path, body] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fixture.body_of(path), body);
    }
}

TEST(AssetLookup, content_type_follows_the_extension) {
    // The type comes from the key alone: the .png key is not in any table here, and its extension
    // gets the general binary type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/index.html", "text/html"},
        {"/capability-probe.js", "text/javascript"},
        {"/assets/a-x.css", "text/css"},
        {"/role-build.json", "application/json"},
        {"/icons/x.png", "application/octet-stream"}};
    for (const auto& [key, type] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(content_type_for(key), type);
    }
}

TEST(AssetPolicy, html_pages_carry_the_policy_with_the_script_digests) {
    auto fixture = sample();
    // The second path names no .html file itself, so the policy has to follow the page that was
    // found and not the text of the request.
    for (const char* path : {"/index.html", "/unsupported"}) {
        SCOPED_TRACE(path);
        auto response = serve_asset(
            fixture.table, "default-src 'self'; script-src 'self'; object-src 'none'", path);
        ASSERT_EQ(response.headers.size(), 1U);
        EXPECT_EQ(response.headers[0].first, "Content-Security-Policy");
        EXPECT_EQ(response.headers[0].second,
                  "default-src 'self'; script-src 'self' 'sha256-A=' 'sha256-B=' 'sha256-C='; "
                  "object-src 'none'");
    }
    // Something other than a page gets no extra header, even though the policy passed in has a
    // script-src.
    auto script = serve_asset(fixture.table, "script-src 'self'", "/capability-probe.js");
    EXPECT_TRUE(script.headers.empty());
}

TEST(AssetPolicy, digests_go_into_script_src_even_when_it_is_last) {
    // This table has no entries and no digests for single pages, so the page named below is
    // unknown to it. The digests shared by the table are added all the same.
    AssetTable table;
    table.script_digests = {"'sha256-Z='"};
    EXPECT_EQ(policy_for_page("default-src 'self'; script-src 'self'", table, "/x.html"),
              "default-src 'self'; script-src 'self' 'sha256-Z='");
    // A directive whose name merely ends in script-src is not the one.
    EXPECT_EQ(policy_for_page("worker-script-src x; script-src 'self'", table, "/x.html"),
              "worker-script-src x; script-src 'self' 'sha256-Z='");
}

TEST(AssetDecoding, a_corrupt_entry_is_an_error_not_a_crash) {
    auto fixture = sample();
    // Empty input counts as corrupt too; it is not taken for an empty file.
    const std::vector<std::vector<std::uint8_t>> corrupt = {
        {}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x1b, 0x03, 0x00}};
    for (const auto& bytes : corrupt) {
        EXPECT_FALSE(decode_brotli(bytes));
    }
    // A stream followed by trailing bytes is corrupt too.
    auto valid = fixture.blobs[0];
    valid.push_back(0x00);
    EXPECT_FALSE(decode_brotli(valid));

    // The replacement has a different length, so the entry is set again before the table is used.
    // The answer must then be a 500 with an empty body, with no partly decoded bytes in it.
    fixture.blobs[0] = {0x01, 0x02, 0x03};
    fixture.entries[0].brotli = fixture.blobs[0];
    auto response = serve_asset(fixture.table, "", "/index.html");
    EXPECT_EQ(response.status, 500);
    EXPECT_TRUE(response.body.empty());
}

TEST(AssetDecoding, every_request_decodes_afresh) {
    auto fixture = sample();
    EXPECT_EQ(fixture.body_of("/index.html"), "APP");
    // The table is not rebuilt between the two requests. If the first decoded body were kept
    // anywhere, the second request would still answer "APP".
    fixture.blobs[0] = compress("NEW");
    fixture.entries[0].brotli = fixture.blobs[0];
    EXPECT_EQ(fixture.body_of("/index.html"), "NEW");
}

}  // namespace
}  // namespace qb::webhost
