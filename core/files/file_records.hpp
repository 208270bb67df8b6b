// The file broker's records: what an operation holds (save target, selected images) and the
// replies that go to the page, each written with its fields in their declared order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/secure.hpp"
#include "core/common/save_kind.hpp"
#include "webhost/json.hpp"

namespace qb::core {

// "pdf" or "csv", the filter's name and only extension alike.
std::string_view save_kind_text(SaveKind kind);
std::optional<SaveKind> parse_save_kind(std::string_view text);

struct SaveTarget {
    std::string ticket;
    std::string target_path;  // the canonical folder joined with the chosen name
    std::string folder;       // canonical: every link resolved
    std::string name;
    SaveKind kind = SaveKind::Pdf;
};

struct ImageMetadata {
    std::string ticket;
    std::string name;
    std::string mime;
    std::uint64_t byte_length = 0;
    std::string sha256;
};

struct SelectedImage {
    ImageMetadata metadata;
    SecureBytes bytes;
};

struct Capabilities {
    static constexpr std::uint64_t k_max_file_bytes = 33'554'432;
    static constexpr std::uint64_t k_max_image_bytes = 20'971'520;
    static constexpr std::uint64_t k_max_batch_bytes = 104'857'600;
    static constexpr std::uint64_t k_max_pages = 20;
};

struct BeginReceipt {
    std::string operation_id;
    std::string generation;
};

struct Selection {
    bool selected = false;
    std::string operation_id;
    std::optional<std::string> ticket;
    std::optional<std::string> name;
};

struct SaveReceipt {
    std::string operation_id;
    std::string name;
    std::uint64_t byte_length = 0;
    std::string sha256;
};

struct ImageSelection {
    bool selected = false;
    std::string operation_id;
    std::vector<ImageMetadata> files;
};

webhost::OrderedJson to_json(const Capabilities& capabilities);
webhost::OrderedJson to_json(const BeginReceipt& receipt);
webhost::OrderedJson to_json(const Selection& selection);
webhost::OrderedJson to_json(const SaveReceipt& receipt);
webhost::OrderedJson to_json(const ImageMetadata& metadata);
webhost::OrderedJson to_json(const ImageSelection& selection);

}  // namespace qb::core
