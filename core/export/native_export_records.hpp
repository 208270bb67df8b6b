// The records that export and share hand to the page and read back from the system side: which
// document (format and title), the finished file's description, the key that the system side's
// reservation gives an operation, and the checked content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/common/uuid.hpp"
#include "core/export/native_export_phase.hpp"
#include "webhost/json.hpp"

namespace qb::core {

// The version that every record of a family carries, from the page and from the system side.
enum class RecordVersion : std::uint8_t { Share = 1, Export = 2 };

constexpr std::uint8_t version_number(RecordVersion version) {
    return static_cast<std::uint8_t>(version);
}

enum class ExportFormat : std::uint8_t { Pdf = 0, Csv = 1 };

// One of three titles per format: "document", "feedback", "resource" for a PDF; "roster",
// "results", "report" for a CSV.
struct ExportDocument {
    ExportFormat format = ExportFormat::Pdf;
    std::uint8_t title = 0;
    bool operator==(const ExportDocument&) const = default;
};

std::string_view export_format_text(ExportFormat format);
std::string_view export_title_text(const ExportDocument& document);
// The file name the system side must report for the document ("Quillbrook-feedback.pdf").
std::string export_document_name(const ExportDocument& document);
// The title of `format` spelled `text`, if any.
std::optional<std::uint8_t> parse_export_title(ExportFormat format, std::string_view text);

// {"kind": ..., "title": ...}, the tag first.
webhost::OrderedJson to_json(const ExportDocument& document);
// The tag may stand anywhere; the other members are read once the kind is known. The error
// says why, in the words of the argument texts.
Result<ExportDocument> read_export_document(const webhost::Json& value);

// The system side's description of a finished file; a PDF's also counts its pages.
struct ExportMetadata {
    ExportFormat kind = ExportFormat::Pdf;
    std::string name;
    std::uint64_t byte_length = 0;
    std::string sha256;
    std::uint64_t page_count = 0;  // PDF only
    bool operator==(const ExportMetadata&) const = default;
};

webhost::OrderedJson to_json(const ExportMetadata& metadata);
Result<ExportMetadata> read_export_metadata(const webhost::Json& value);

// What the content check found: the decoded size and its SHA-256 in lower-case hexadecimal.
struct CheckedContent {
    std::uint64_t byte_length = 0;
    std::string sha256;
    bool operator==(const CheckedContent&) const = default;
};

// An operation's key as the system side's reservation gave it.
struct SystemKey {
    UuidBytes operation_id{};
    UuidBytes generation{};
    bool operator==(const SystemKey&) const = default;
};

inline constexpr std::uint64_t k_export_max_bytes = 33'554'432;
inline constexpr std::uint64_t k_export_ttl_ms = 180'000;

}  // namespace qb::core
