/*
 * Converts documents and file descriptions to JSON and back, and holds the titles that each format
 * allows. Reading goes in a fixed order: the kind first, then the exact set of members for that
 * kind, then each member's type. The member readers rely on the earlier steps, and the first
 * failure ends the read with a text that says why.
 */
#include "core/export/native_export_records.hpp"

#include <array>

namespace qb::core {
namespace {

using webhost::Json;
using webhost::OrderedJson;

// Rows follow the numbers of ExportFormat and columns are the title number, so {Csv, 1} is
// "results". Reordering either changes what a stored title number means.
constexpr std::array<std::array<std::string_view, 3>, 2> k_titles{{
    {"document", "feedback", "resource"},
    {"roster", "results", "report"},
}};

std::optional<ExportFormat> parse_format(std::string_view text) {
    if (text == "pdf") {
        return ExportFormat::Pdf;
    }
    if (text == "csv") {
        return ExportFormat::Csv;
    }
    return std::nullopt;
}

// The kind of a tagged record: "kind" must be a text naming one of the two formats.
Result<ExportFormat> read_kind(const Json& value, std::string_view record) {
    const std::string expected = "expected " + std::string(record) + " object";
    if (!value.is_object()) {
        return fail(expected);
    }
    // Searched only after the object check above, so an array or a plain value gets the "expected
    // object" text instead.
    const auto kind = value.find("kind");
    if (kind == value.end()) {
        return fail("missing field `kind`");
    }
    if (!kind->is_string()) {
        return fail("invalid type for `kind`, expected a string");
    }
    if (const auto format = parse_format(kind->get_ref<const std::string&>())) {
        return *format;
    }
    return fail("unknown variant `" + kind->get<std::string>() + "`, expected `pdf` or `csv`");
}

// Every member but "kind" must be one of `names`, and every one of them must be there.
Result<void> exact_members(const Json& value, std::initializer_list<std::string_view> names) {
    // Unknown members are reported before missing ones: a PDF document with "titel" instead of
    // "title" fails with unknown field `titel`. "kind" is skipped because read_kind has already
    // checked it.
    for (const auto& [key, member] : value.items()) {
        if (key == "kind") {
            continue;
        }
        bool known = false;
        for (const std::string_view name : names) {
            known = known || key == name;
        }
        if (!known) {
            return fail("unknown field `" + key + "`");
        }
    }
    for (const std::string_view name : names) {
        if (!value.contains(name)) {
            return fail("missing field `" + std::string(name) + "`");
        }
    }
    return {};
}

Result<std::string> text_member(const Json& value, std::string_view name) {
    // Looks the member up with at(), which throws if it is absent, so exact_members must have
    // passed for this name first.
    const Json& member = value.at(name);
    if (!member.is_string()) {
        return fail("invalid type for `" + std::string(name) + "`, expected a string");
    }
    return member.get<std::string>();
}

Result<std::uint64_t> unsigned_member(const Json& value, std::string_view name) {
    const Json& member = value.at(name);
    // Negative numbers and fractions are refused, and so is a number written as 12.0, which the
    // parser stores as floating point.
    if (!member.is_number_unsigned()) {
        return fail("invalid type for `" + std::string(name) + "`, expected u64");
    }
    return member.get<std::uint64_t>();
}

}  // namespace

std::string_view export_format_text(ExportFormat format) {
    return format == ExportFormat::Pdf ? "pdf" : "csv";
}

std::string_view export_title_text(const ExportDocument& document) {
    // Both lookups are bounds-checked, so a title number above 2 throws instead of reading past
    // the row.
    return k_titles.at(static_cast<std::size_t>(document.format)).at(document.title);
}

std::string export_document_name(const ExportDocument& document) {
    return "Quillbrook-" + std::string(export_title_text(document)) + "."
           + std::string(export_format_text(document.format));
}

std::optional<std::uint8_t> parse_export_title(ExportFormat format, std::string_view text) {
    // Only the format's own row is searched: "roster" is 0 for a CSV and nothing for a PDF.
    const auto& titles = k_titles.at(static_cast<std::size_t>(format));
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (titles.at(i) == text) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

OrderedJson to_json(const ExportDocument& document) {
    OrderedJson json = OrderedJson::object();
    json["kind"] = export_format_text(document.format);
    json["title"] = export_title_text(document);
    return json;
}

Result<ExportDocument> read_export_document(const Json& value) {
    // The kind decides which titles are valid, so it must be read before the title is looked up.
    QB_TRY_ASSIGN(const ExportFormat format, read_kind(value, "ExportDocument"));
    QB_TRY(exact_members(value, {"title"}));
    QB_TRY_ASSIGN(const std::string title, text_member(value, "title"));
    const auto index = parse_export_title(format, title);
    if (!index) {
        return fail("unknown variant `" + title + "` for a "
                    + std::string(export_format_text(format)) + " title");
    }
    return ExportDocument{format, *index};
}

OrderedJson to_json(const ExportMetadata& metadata) {
    OrderedJson json = OrderedJson::object();
    json["kind"] = export_format_text(metadata.kind);
    json["name"] = metadata.name;
    json["byteLength"] = metadata.byte_length;
    json["sha256"] = metadata.sha256;
    // A CSV description has no "pageCount" at all, which matches what read_export_metadata
    // accepts.
    if (metadata.kind == ExportFormat::Pdf) {
        json["pageCount"] = metadata.page_count;
    }
    return json;
}

Result<ExportMetadata> read_export_metadata(const Json& value) {
    ExportMetadata metadata;
    QB_TRY_ASSIGN(metadata.kind, read_kind(value, "ExportMetadata"));
    // The kind picks the member list: a PDF must have "pageCount", while a CSV that has it fails
    // as an unknown field and otherwise keeps page_count at 0.
    if (metadata.kind == ExportFormat::Pdf) {
        QB_TRY(exact_members(value, {"name", "byteLength", "sha256", "pageCount"}));
        QB_TRY_ASSIGN(metadata.page_count, unsigned_member(value, "pageCount"));
    } else {
        QB_TRY(exact_members(value, {"name", "byteLength", "sha256"}));
    }
    // Only the types are checked from here on; the name, size and hash are returned as they were
    // given.
    QB_TRY_ASSIGN(metadata.name, text_member(value, "name"));
    QB_TRY_ASSIGN(metadata.byte_length, unsigned_member(value, "byteLength"));
    QB_TRY_ASSIGN(metadata.sha256, text_member(value, "sha256"));
    return metadata;
}

}  // namespace qb::core
