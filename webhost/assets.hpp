// The embedded asset table: the web build's files, each one Brotli stream, found through a hash
// index that the build computed. Every request decodes its entry afresh; nothing is cached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/web_window.hpp"

namespace qb::webhost {

struct AssetEntry {
    std::string_view key;  // "/index.html", "/assets/e-….js", …
    std::span<const std::uint8_t> brotli;
};

struct AssetTable {
    std::span<const AssetEntry> entries;
    // Open-addressing index built by the build: each slot holds an entry index, or -1.
    std::span<const std::int32_t> slots;
    // "'sha256-…'" digests of the script files, in the order the policy lists them.
    std::vector<std::string> script_digests;
    // Digests of each HTML page's inline scripts and styles (empty for this application).
    std::map<std::string, std::vector<std::string>, std::less<>> page_digests;

    const AssetEntry* find(std::string_view key) const;
};

// FNV-1a of the key; the build uses the same function to lay out the slots.
std::uint32_t asset_key_hash(std::string_view key);

// The entry that answers a request path: the path, then path + ".html", then path +
// "/index.html", then the application page.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path);

Result<std::vector<std::byte>> decode_brotli(std::span<const std::uint8_t> compressed);

// The content type that a key's extension names.
std::string_view content_type_for(std::string_view key);

// The policy text with the table's script digests and the page's own digests added to
// script-src.
std::string policy_for_page(std::string_view policy, const AssetTable& table, std::string_view key);

// Answers one request of the asset scheme.
platform::SchemeResponse serve_asset(const AssetTable& table, std::string_view policy,
                                     std::string_view request_path);

}  // namespace qb::webhost
