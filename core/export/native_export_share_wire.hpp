// The share records read from outside: the page's four request records, and the system side's
// four replies, each naming its operation by a WireKey. Keys are matched exactly and may come in
// any order; a key outside the record, a missing key (also one whose value may be null) and a key
// given twice (refused by the reader of the text) are all read errors, whose words say why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "core/export/native_export_records.hpp"
#include "webhost/json.hpp"

namespace qb::core {

struct ShareBeginRequest {
    std::uint8_t version = 0;
    std::string operation_id;
    ExportDocument document;
};
struct ShareKeyRequest {
    std::uint8_t version = 0;
    std::string operation_id;
    std::string generation;
};
struct SharePrepareRequest {
    std::uint8_t version = 0;
    std::string operation_id;
    std::string generation;
    std::string content_base64;
};
struct SharePresentRequest {
    std::uint8_t version = 0;
    std::string operation_id;
    std::string generation;
    std::string ticket;
};

// `value` may be moved from (a prepare request's content is taken, not copied).
Result<ShareBeginRequest> read_share_begin_request(webhost::Json& value);
Result<ShareKeyRequest> read_share_key_request(webhost::Json& value);
Result<SharePrepareRequest> read_share_prepare_request(webhost::Json& value);
Result<SharePresentRequest> read_share_present_request(webhost::Json& value);

struct WireKey {
    std::string operation_id;
    std::string generation;
};

struct Reservation {
    std::uint8_t version = 0;
    WireKey key;
    ExportDocument document;
    std::string deadline_monotonic_nanoseconds;
};
struct Preparation {
    std::uint8_t version = 0;
    WireKey key;
    ExportPhase phase = ExportPhase::Reserved;
    bool may_have_shared = false;
};
struct Presentation {
    std::uint8_t version = 0;
    WireKey key;
    bool accepted = false;
    bool may_have_shared = false;
};
struct ShareWireStatus {
    std::uint8_t version = 0;
    WireKey key;
    std::optional<ExportDocument> document;
    ExportPhase phase = ExportPhase::Reserved;
    std::optional<std::string> ticket;
    std::optional<ExportMetadata> metadata;
    bool may_have_shared = false;
};

Result<WireKey> read_wire_key(const webhost::Json& value);
Result<Reservation> read_reservation(const webhost::Json& value);
Result<Preparation> read_preparation(const webhost::Json& value);
Result<Presentation> read_presentation(const webhost::Json& value);
Result<ShareWireStatus> read_share_wire_status(const webhost::Json& value);

}  // namespace qb::core
