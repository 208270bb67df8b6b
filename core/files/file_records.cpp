/*
 * Turns the broker's records into JSON for the page and save kinds into text and back. The JSON
 * object keeps insertion order, so the order of the assignments is the order of the fields in the
 * reply. The functions hold no state and take no lock.
 */
#include "core/files/file_records.hpp"

#include "core/files/file_texts.hpp"

namespace qb::core {

using webhost::OrderedJson;

std::string_view save_kind_text(SaveKind kind) {
    return kind == SaveKind::Pdf ? "pdf" : "csv";
}

// The match is exact: "PDF" or ".pdf" gives nothing.
std::optional<SaveKind> parse_save_kind(std::string_view text) {
    if (text == "pdf") {
        return SaveKind::Pdf;
    }
    if (text == "csv") {
        return SaveKind::Csv;
    }
    return std::nullopt;
}

// The argument only picks the overload, as the limits are static constants and the other values
// are fixed.
OrderedJson to_json(const Capabilities& /*capabilities*/) {
    OrderedJson record;
    record["platform"] = "windows";
    record["fileSave"] = true;
    record["imageSelection"] = true;
    record["sharing"] = false;
    record["camera"] = false;
    record["heicConversion"] = false;
    // The limits are 32 MiB per file, 20 MiB per image and 100 MiB per batch. The texts in
    // file_texts.hpp spell out the image, batch and page limits, so a change here needs one there.
    record["maxFileBytes"] = Capabilities::k_max_file_bytes;
    record["maxImageBytes"] = Capabilities::k_max_image_bytes;
    record["maxBatchBytes"] = Capabilities::k_max_batch_bytes;
    record["maxPages"] = Capabilities::k_max_pages;
    record["limitations"] =
        OrderedJson::array({file_text::k_limitation_selection, file_text::k_limitation_new_files});
    return record;
}

OrderedJson to_json(const BeginReceipt& receipt) {
    OrderedJson record;
    record["operationId"] = receipt.operation_id;
    record["generation"] = receipt.generation;
    return record;
}

namespace {
// An absent value is sent as null, so the key is present in both cases.
OrderedJson text_or_null(const std::optional<std::string>& text) {
    return text ? OrderedJson(*text) : OrderedJson(nullptr);
}
}  // namespace

OrderedJson to_json(const Selection& selection) {
    OrderedJson record;
    record["status"] = selection.selected ? "selected" : "cancelled";
    record["operationId"] = selection.operation_id;
    record["ticket"] = text_or_null(selection.ticket);
    record["name"] = text_or_null(selection.name);
    return record;
}

OrderedJson to_json(const SaveReceipt& receipt) {
    OrderedJson record;
    // A fixed status, because a receipt stands for a finished save; failures travel as the error
    // of a Result.
    record["status"] = "saved";
    record["operationId"] = receipt.operation_id;
    record["name"] = receipt.name;
    record["byteLength"] = receipt.byte_length;
    record["sha256"] = receipt.sha256;
    return record;
}

OrderedJson to_json(const ImageMetadata& metadata) {
    OrderedJson record;
    record["ticket"] = metadata.ticket;
    record["name"] = metadata.name;
    record["mime"] = metadata.mime;
    record["byteLength"] = metadata.byte_length;
    record["sha256"] = metadata.sha256;
    return record;
}

OrderedJson to_json(const ImageSelection& selection) {
    OrderedJson record;
    record["status"] = selection.selected ? "selected" : "cancelled";
    record["operationId"] = selection.operation_id;
    // Set before the loop so that a cancelled selection still carries an empty array.
    record["files"] = OrderedJson::array();
    for (const auto& file : selection.files) {
        record["files"].push_back(to_json(file));
    }
    return record;
}

}  // namespace qb::core
