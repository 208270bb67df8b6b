// The records that export and share hand to the page and read back from the system side: which
// document (format and title), the finished file's description, the key that the system side's
// reservation gives an operation, the checked content, and the operation's phases with the names
// that receipts show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/uuid.hpp"
#include "webhost/json.hpp"

namespace qb::core {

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

enum class ExportPhase : std::uint8_t {
    Reserved = 0,
    Preparing = 1,
    Prepared = 2,
    Presenting = 3,
    SystemReportedExported = 4,
    SystemReportedCancelled = 5,
    DescriptorVerified = 6,
    Cancelled = 7,
    Expired = 8,
    Failed = 9,
    Unknown = 10,
};

// Phases 0 to 3 are open; 4 and above are final.
inline bool is_final_phase(ExportPhase phase) {
    return static_cast<std::uint8_t>(phase) > 3;
}

// The phase a status report moves to: an end that says nothing went out (cancelled, expired,
// failed) is unknown once something may have gone out.
inline ExportPhase reported_phase(ExportPhase phase, bool may_have_gone_out) {
    const bool quiet_end = phase == ExportPhase::Cancelled || phase == ExportPhase::Expired
                           || phase == ExportPhase::Failed;
    return may_have_gone_out && quiet_end ? ExportPhase::Unknown : phase;
}

// The name that export receipts carry.
std::string_view export_phase_name(ExportPhase phase);
// The name that share receipts carry; nothing for the phases that belong to export only.
std::optional<std::string_view> share_phase_name(ExportPhase phase);
// The internal phase of a share phase text.
std::optional<ExportPhase> parse_share_phase(std::string_view text);

inline constexpr std::uint64_t k_export_max_bytes = 33'554'432;
inline constexpr std::uint64_t k_export_ttl_ms = 180'000;

}  // namespace qb::core
