#include "webhost/assets.hpp"

#include <brotli/decode.h>

#include <cstring>

namespace qb::webhost {

std::uint32_t asset_key_hash(std::string_view key) {
    std::uint32_t hash = 2166136261U;
    for (const char c : key) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619U;
    }
    return hash;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
    if (slots.empty()) {
        return nullptr;
    }
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = asset_key_hash(key) & mask, probes = 0; probes < slots.size();
         i = (i + 1) & mask, ++probes) {
        const std::int32_t index = slots[i];
        if (index < 0) {
            return nullptr;
        }
        const AssetEntry& entry = entries[static_cast<std::size_t>(index)];
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path) {
    std::string key(request_path);
    if (!key.starts_with('/')) {
        key.insert(key.begin(), '/');
    }
    for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
        if (const AssetEntry* entry = table.find(candidate)) {
            return entry;
        }
    }
    return table.find("/index.html");
}

Result<std::vector<std::byte>> decode_brotli(std::span<const std::uint8_t> compressed) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state == nullptr) {
        return fail("the asset decoder could not start");
    }
    std::vector<std::byte> out;
    const std::uint8_t* next_in = compressed.data();
    std::size_t available_in = compressed.size();
    std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
    BrotliDecoderResult status = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t* next_out = chunk.data();
        std::size_t available_out = chunk.size();
        status = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                               &next_out, nullptr);
        const auto produced = chunk.size() - available_out;
        const auto* first = reinterpret_cast<const std::byte*>(chunk.data());
        out.insert(out.end(), first, first + produced);
    }
    BrotliDecoderDestroyInstance(state);
    if (status != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) {
        return fail("an embedded asset is corrupt");
    }
    return out;
}

std::string_view content_type_for(std::string_view key) {
    const auto dot = key.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? "" : key.substr(dot);
    if (extension == ".html") {
        return "text/html";
    }
    if (extension == ".js") {
        return "text/javascript";
    }
    if (extension == ".css") {
        return "text/css";
    }
    if (extension == ".json") {
        return "application/json";
    }
    return "application/octet-stream";
}

std::string policy_for_page(std::string_view policy, const AssetTable& table,
                            std::string_view key) {
    std::string extra;
    for (const auto& digest : table.script_digests) {
        extra += ' ';
        extra += digest;
    }
    if (auto page = table.page_digests.find(key); page != table.page_digests.end()) {
        for (const auto& digest : page->second) {
            extra += ' ';
            extra += digest;
        }
    }
    std::string text(policy);
    constexpr std::string_view directive = "script-src";
    std::size_t at = 0;
    // Find the directive at the start of the text or after "; ".
    while ((at = text.find(directive, at)) != std::string::npos) {
        if (at == 0 || (at >= 2 && text.compare(at - 2, 2, "; ") == 0)) {
            break;
        }
        at += directive.size();
    }
    if (at == std::string::npos) {
        return text;
    }
    const std::size_t end = text.find(';', at);
    text.insert(end == std::string::npos ? text.size() : end, extra);
    return text;
}

platform::SchemeResponse serve_asset(const AssetTable& table, std::string_view policy,
                                     std::string_view request_path) {
    platform::SchemeResponse response;
    const AssetEntry* entry = resolve_asset(table, request_path);
    if (entry == nullptr) {
        response.status = 404;
        return response;
    }
    auto decoded = decode_brotli(entry->brotli);
    if (!decoded) {
        response.status = 500;
        return response;
    }
    response.content_type = content_type_for(entry->key);
    if (response.content_type == "text/html") {
        response.headers.emplace_back("Content-Security-Policy",
                                      policy_for_page(policy, table, entry->key));
    }
    response.body.resize(decoded->size());
    if (!decoded->empty()) {
        std::memcpy(response.body.data(), decoded->data(), decoded->size());
    }
    return response;
}

}  // namespace qb::webhost
