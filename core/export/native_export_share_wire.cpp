/*
 * Turns parsed JSON into typed share records, or into an error text for the first thing found
 * wrong. Each record reader runs exact_keys first and then reads the fields in a fixed order,
 * stopping at the first failure. That first check is a precondition for the field accesses after
 * it, which assume that the key is there. The family is checked but not stored, while ids,
 * generations, tickets and the deadline stay plain texts. Whether a version is the expected one,
 * or a key names a known operation, is not decided here.
 */
#include "core/export/native_export_share_wire.hpp"

#include <initializer_list>
#include <string_view>

namespace qb::core {
namespace {

using webhost::Json;

// Appended piece by piece: GCC 12 at -O3 warns falsely on `"`" + std::string(key)`.
std::string backticked(std::string_view key) {
    std::string text;
    text.reserve(key.size() + 2);
    text += '`';
    text += key;
    text += '`';
    return text;
}

// An object whose keys are exactly `keys`.
Result<void> exact_keys(const Json& value, std::string_view record,
                        std::initializer_list<std::string_view> keys) {
    // Has to come before the loop: items() also walks arrays, with the index as key, so [5] would
    // be reported as an unknown field `0`.
    if (!value.is_object()) {
        return fail("invalid type, expected " + std::string(record) + " object");
    }
    // Unknown keys are reported before missing ones. A WireKey given as operationId and generation
    // therefore fails with unknown field `operationId`, not with missing field `operationID`.
    for (const auto& [key, member] : value.items()) {
        bool listed = false;
        for (const std::string_view name : keys) {
            listed = listed || key == name;
        }
        if (!listed) {
            return fail("unknown field " + backticked(key) + " in " + std::string(record));
        }
    }
    // The loop above left no key outside the list, so this one makes the two sets equal. Only
    // presence counts: a member whose value is null passes here, and the reader of that field
    // decides whether null is allowed.
    for (const std::string_view name : keys) {
        if (!value.contains(name)) {
            return fail("missing field " + backticked(name) + " in " + std::string(record));
        }
    }
    return {};
}

// Separates a number out of range from a wrong type: 255 is returned, 256 and -1 are invalid
// values, and 1.0 or "1" is an invalid type.
Result<std::uint8_t> read_version(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // Tested before the cast, which would otherwise wrap 256 to 0.
        if (number <= 255) {
            return static_cast<std::uint8_t>(number);
        }
        return fail("invalid value for `version`, expected u8");
    }
    if (value.is_number_integer()) {
        return fail("invalid value for `version`, expected u8");
    }
    return fail("invalid type for `version`, expected u8");
}

// A unit variant: its name as a text, or an object whose one key is the name and whose value is
// null.
Result<std::string> read_variant(const Json& value, std::string_view key) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    // The size is tested before begin() is dereferenced, since an empty object has no first
    // member. {"share": null} reads as share, while {"share": {}} or an object with two keys is
    // refused.
    if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
        return value.begin().key();
    }
    return fail("invalid type for " + backticked(key) + ", expected a unit variant");
}

Result<void> read_family(const Json& value) {
    QB_TRY_ASSIGN(const std::string family, read_variant(value, "family"));
    if (family != "share") {
        return fail("unknown variant `" + family + "`, expected `share`");
    }
    return {};
}

Result<ExportPhase> read_phase(const Json& value) {
    QB_TRY_ASSIGN(const std::string phase, read_variant(value, "phase"));
    if (const auto known = parse_share_phase(phase)) {
        return *known;
    }
    return fail("unknown variant `" + phase + "` for `phase`");
}

Result<std::string> read_text(const Json& value, std::string_view key) {
    if (!value.is_string()) {
        return fail("invalid type for " + backticked(key) + ", expected a string");
    }
    return value.get<std::string>();
}

// Takes the text out of `value` instead of copying it.
Result<std::string> take_text(Json& value, std::string_view key) {
    if (!value.is_string()) {
        return fail("invalid type for " + backticked(key) + ", expected a string");
    }
    // The member's text is unspecified after the move, so it can be read only once.
    // read_share_prepare_request takes it as its last field, when no later step can still refuse
    // the request.
    return std::move(value.get_ref<std::string&>());
}

Result<bool> read_bool(const Json& value, std::string_view key) {
    if (!value.is_boolean()) {
        return fail("invalid type for " + backticked(key) + ", expected a boolean");
    }
    return value.get<bool>();
}

// Null becomes an empty optional, and any other value must satisfy `read`, whose error is passed
// on. A null ticket thus gives no ticket, while "" gives a ticket that is present and empty.
template <typename T, typename Read>
Result<std::optional<T>> read_nullable(const Json& value, Read read) {
    if (value.is_null()) {
        return std::optional<T>();
    }
    QB_TRY_ASSIGN(T read_value, read(value));
    return std::optional<T>(std::move(read_value));
}

// The fields every request on a keyed operation opens with, read in their order.
template <typename Request>
Result<void> read_keyed_fields(Json& value, Request& request) {
    // On a mutable object, operator[] adds a null member for a missing key, so callers must have
    // run exact_keys before this; otherwise reading would change the request and report a wrong
    // type instead of a missing field.
    QB_TRY_ASSIGN(request.version, read_version(value["version"]));
    QB_TRY(read_family(value["family"]));
    QB_TRY_ASSIGN(request.operation_id, read_text(value["operationId"], "operationId"));
    QB_TRY_ASSIGN(request.generation, read_text(value["generation"], "generation"));
    return {};
}

}  // namespace

// Does not use read_keyed_fields, because a begin request has no generation yet and exact_keys
// would refuse one as an unknown field.
Result<ShareBeginRequest> read_share_begin_request(Json& value) {
    QB_TRY(
        exact_keys(value, "ShareBeginRequest", {"version", "family", "operationId", "document"}));
    ShareBeginRequest request;
    QB_TRY_ASSIGN(request.version, read_version(value["version"]));
    QB_TRY(read_family(value["family"]));
    QB_TRY_ASSIGN(request.operation_id, read_text(value["operationId"], "operationId"));
    QB_TRY_ASSIGN(request.document, read_export_document(value["document"]));
    return request;
}

Result<ShareKeyRequest> read_share_key_request(Json& value) {
    QB_TRY(
        exact_keys(value, "ShareKeyRequest", {"version", "family", "operationId", "generation"}));
    ShareKeyRequest request;
    QB_TRY(read_keyed_fields(value, request));
    return request;
}

Result<SharePrepareRequest> read_share_prepare_request(Json& value) {
    QB_TRY(exact_keys(value, "SharePrepareRequest",
                      {"version", "family", "operationId", "generation", "contentBase64"}));
    SharePrepareRequest request;
    QB_TRY(read_keyed_fields(value, request));
    QB_TRY_ASSIGN(request.content_base64, take_text(value["contentBase64"], "contentBase64"));
    return request;
}

Result<SharePresentRequest> read_share_present_request(Json& value) {
    QB_TRY(exact_keys(value, "SharePresentRequest",
                      {"version", "family", "operationId", "generation", "ticket"}));
    SharePresentRequest request;
    QB_TRY(read_keyed_fields(value, request));
    QB_TRY_ASSIGN(request.ticket, read_text(value["ticket"], "ticket"));
    return request;
}

// The id is spelled operationID here but operationId in the page's requests. Matching is exact, so
// neither spelling is accepted in place of the other.
Result<WireKey> read_wire_key(const Json& value) {
    QB_TRY(exact_keys(value, "WireKey", {"operationID", "generation"}));
    WireKey key;
    // The replies are const, so at() is used: it throws on a missing key, which the exact_keys
    // call above rules out.
    QB_TRY_ASSIGN(key.operation_id, read_text(value.at("operationID"), "operationID"));
    QB_TRY_ASSIGN(key.generation, read_text(value.at("generation"), "generation"));
    return key;
}

Result<Reservation> read_reservation(const Json& value) {
    QB_TRY(exact_keys(value, "Reservation",
                      {"version", "family", "key", "document", "deadlineMonotonicNanoseconds"}));
    Reservation reply;
    QB_TRY_ASSIGN(reply.version, read_version(value.at("version")));
    QB_TRY(read_family(value.at("family")));
    QB_TRY_ASSIGN(reply.key, read_wire_key(value.at("key")));
    QB_TRY_ASSIGN(reply.document, read_export_document(value.at("document")));
    // Kept as text, with no check that it holds a number; a JSON number here is a type error.
    QB_TRY_ASSIGN(
        reply.deadline_monotonic_nanoseconds,
        read_text(value.at("deadlineMonotonicNanoseconds"), "deadlineMonotonicNanoseconds"));
    return reply;
}

Result<Preparation> read_preparation(const Json& value) {
    QB_TRY(
        exact_keys(value, "Preparation", {"version", "family", "key", "phase", "mayHaveShared"}));
    Preparation reply;
    QB_TRY_ASSIGN(reply.version, read_version(value.at("version")));
    QB_TRY(read_family(value.at("family")));
    QB_TRY_ASSIGN(reply.key, read_wire_key(value.at("key")));
    QB_TRY_ASSIGN(reply.phase, read_phase(value.at("phase")));
    QB_TRY_ASSIGN(reply.may_have_shared, read_bool(value.at("mayHaveShared"), "mayHaveShared"));
    return reply;
}

// The two flags are read independently, so a reply with accepted false and mayHaveShared true is
// still a readable record.
Result<Presentation> read_presentation(const Json& value) {
    QB_TRY(exact_keys(value, "Presentation",
                      {"version", "family", "key", "accepted", "mayHaveShared"}));
    Presentation reply;
    QB_TRY_ASSIGN(reply.version, read_version(value.at("version")));
    QB_TRY(read_family(value.at("family")));
    QB_TRY_ASSIGN(reply.key, read_wire_key(value.at("key")));
    QB_TRY_ASSIGN(reply.accepted, read_bool(value.at("accepted"), "accepted"));
    QB_TRY_ASSIGN(reply.may_have_shared, read_bool(value.at("mayHaveShared"), "mayHaveShared"));
    return reply;
}

// Document, ticket and metadata may be null, but their keys must still be present; null in any
// other field is an error.
Result<ShareWireStatus> read_share_wire_status(const Json& value) {
    QB_TRY(exact_keys(
        value, "ShareWireStatus",
        {"version", "family", "key", "document", "phase", "ticket", "metadata", "mayHaveShared"}));
    ShareWireStatus reply;
    QB_TRY_ASSIGN(reply.version, read_version(value.at("version")));
    QB_TRY(read_family(value.at("family")));
    QB_TRY_ASSIGN(reply.key, read_wire_key(value.at("key")));
    QB_TRY_ASSIGN(reply.document,
                  read_nullable<ExportDocument>(value.at("document"), read_export_document));
    QB_TRY_ASSIGN(reply.phase, read_phase(value.at("phase")));
    // read_nullable passes its reader only the value, so the lambda supplies the key name that the
    // error text needs.
    QB_TRY_ASSIGN(reply.ticket,
                  read_nullable<std::string>(value.at("ticket"), [](const Json& ticket) {
                      return read_text(ticket, "ticket");
                  }));
    QB_TRY_ASSIGN(reply.metadata,
                  read_nullable<ExportMetadata>(value.at("metadata"), read_export_metadata));
    QB_TRY_ASSIGN(reply.may_have_shared, read_bool(value.at("mayHaveShared"), "mayHaveShared"));
    return reply;
}

}  // namespace qb::core
