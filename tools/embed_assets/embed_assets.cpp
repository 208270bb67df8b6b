// Build step: compresses each file of the web build with Brotli and writes the sources that
// embed them: an assembler file that includes the compressed bytes, and the C++ asset table with
// its hash index and the policy's script digests.
//
//   embed_assets <web build folder> <output folder>

#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "webhost/assets.hpp"

namespace fs = std::filesystem;

namespace {

struct Asset {
    std::string key;
    std::string decoded;
    std::string compressed;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Always rewritten: the assembler does not see the compressed files it includes, so the
// generated sources must look new whenever the build step runs.
bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string compress(const std::string& input) {
    std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
    std::string out(size == 0 ? input.size() + 1024 : size, '\0');
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              input.size(), reinterpret_cast<const std::uint8_t*>(input.data()),
                              &size, reinterpret_cast<std::uint8_t*>(out.data()))
        == BROTLI_FALSE) {
        throw std::runtime_error("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string sha256_digest_source(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("sha-256 failed");
    }
    std::string base64(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                        static_cast<int>(length));
    base64.resize(static_cast<std::size_t>(written));
    return "'sha256-" + base64 + "'";
}

std::string cpp_string(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets <web build folder> <output folder>\n";
        return 2;
    }
    const fs::path input = argv[1];
    const fs::path output = argv[2];
    try {
        fs::create_directories(output);
        std::vector<Asset> assets;
        for (const auto& item : fs::recursive_directory_iterator(input)) {
            if (!item.is_regular_file()) {
                continue;
            }
            Asset asset;
            // Appended rather than `"/" + …`: GCC 12 at -O3 reports a false -Wrestrict there.
            asset.key = "/";
            asset.key += fs::relative(item.path(), input).generic_string();
            asset.decoded = read_file(item.path());
            assets.push_back(std::move(asset));
        }
        std::sort(assets.begin(), assets.end(),
                  [](const Asset& a, const Asset& b) { return a.key < b.key; });

        // The page, its one bundle and style sheet, and the five public files: anything else
        // means the web build split its output, which the policy's digests do not cover.
        const Asset* bundle = nullptr;
        std::size_t styles = 0;
        for (const auto& asset : assets) {
            if (asset.key.starts_with("/assets/e-") && asset.key.ends_with(".js")) {
                if (bundle != nullptr) {
                    throw std::runtime_error("the web build produced more than one script bundle");
                }
                bundle = &asset;
            } else if (asset.key.starts_with("/assets/a-") && asset.key.ends_with(".css")) {
                ++styles;
            } else if (asset.key != "/index.html" && asset.key != "/capability-probe.js"
                       && asset.key != "/legacy-redirect.js" && asset.key != "/role-build.json"
                       && asset.key != "/unsupported.html" && asset.key != "/unsupported.css") {
                throw std::runtime_error("unexpected file in the web build: " + asset.key);
            }
        }
        if (bundle == nullptr || styles != 1 || assets.size() != 8) {
            throw std::runtime_error("the web build must hold exactly eight files");
        }
        const auto find = [&](const std::string& key) -> const Asset& {
            for (const auto& asset : assets) {
                if (asset.key == key) {
                    return asset;
                }
            }
            throw std::runtime_error("missing " + key);
        };
        std::vector<std::string> digests{
            sha256_digest_source(bundle->decoded),
            sha256_digest_source(find("/legacy-redirect.js").decoded),
            sha256_digest_source(find("/capability-probe.js").decoded)};

        std::ostringstream assembly;
        assembly << "// Generated by embed_assets.\n    .section .rodata\n";
        for (std::size_t i = 0; i < assets.size(); ++i) {
            assets[i].compressed = compress(assets[i].decoded);
            const fs::path blob = output / ("asset_" + std::to_string(i) + ".br");
            write_file(blob, assets[i].compressed);
            assembly << "    .global qb_embedded_asset_" << i
                     << "\n    .balign 16\nqb_embedded_asset_" << i << ":\n    .incbin \""
                     << blob.string() << "\"\n";
        }
        assembly << "    .section .note.GNU-stack,\"\",@progbits\n";

        std::size_t slot_count = 1;
        while (slot_count < assets.size() * 2) {
            slot_count *= 2;
        }
        std::vector<std::int32_t> slots(slot_count, -1);
        for (std::size_t i = 0; i < assets.size(); ++i) {
            std::size_t at = qb::webhost::asset_key_hash(assets[i].key) & (slot_count - 1);
            while (slots[at] >= 0) {
                at = (at + 1) & (slot_count - 1);
            }
            slots[at] = static_cast<std::int32_t>(i);
        }

        std::ostringstream table;
        table << "// Generated by embed_assets.\n#include <cstdint>\n\n#include "
                 "\"webhost/assets.hpp\"\n\n";
        table << "extern \"C\" {\n";
        for (std::size_t i = 0; i < assets.size(); ++i) {
            table << "extern const std::uint8_t qb_embedded_asset_" << i << "[];\n";
        }
        table << "}\n\nnamespace qb::app::generated {\nnamespace {\n\nconst webhost::AssetEntry "
                 "k_entries[] = {\n";
        for (std::size_t i = 0; i < assets.size(); ++i) {
            table << "    {" << cpp_string(assets[i].key) << ", {qb_embedded_asset_" << i << ", "
                  << assets[i].compressed.size() << "}},\n";
        }
        table << "};\n\nconst std::int32_t k_slots[] = {";
        for (std::size_t i = 0; i < slots.size(); ++i) {
            table << (i == 0 ? "" : ", ") << slots[i];
        }
        table << "};\n\n}  // namespace\n\nconst webhost::AssetTable& asset_table() {\n"
              << "    static const webhost::AssetTable table{\n        k_entries,\n        "
                 "k_slots,\n        {";
        for (std::size_t i = 0; i < digests.size(); ++i) {
            table << (i == 0 ? "" : ", ") << cpp_string(digests[i]);
        }
        table << "},\n        {{\"/index.html\", {}}, {\"/unsupported.html\", {}}},\n    };\n"
              << "    return table;\n}\n\n}  // namespace qb::app::generated\n";

        if (!write_file(output / "embedded_assets.S", assembly.str())
            || !write_file(output / "embedded_assets.cpp", table.str())) {
            throw std::runtime_error("cannot write the generated sources");
        }
    } catch (const std::exception& error) {
        std::cerr << "embed_assets: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
