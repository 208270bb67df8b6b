/*
 * Builds the request record for a wire stage and judges the raw reply that comes back for it.
 * exchange_android_wire awaits the outcome and hands it to handle_android_wire_outcome, which runs
 * check_android_wire_reply and stores a possibly started job on the operation or, once that is
 * gone, on the lease's flags. The check has two steps, identity first and then the full shape with
 * the payload rules of the stage, so a reply can prove that a job may have started and still be
 * invalid. The helpers report a missing or mistyped member as false or nullopt, which lets the
 * rules be chained with &&.
 */
#include "core/lan/android_scope_wire.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/common/bounded_json.hpp"
#include "platform/base64.hpp"
#include "platform/sha256.hpp"

namespace qb::core {

using webhost::Json;

namespace {

// Indexed by the numeric value of WireStage, so the order must follow the enum: Begin is 0 and
// Cancel is 5. A swap would change both the stage sent and the stage expected back.
constexpr std::array<std::string_view, 6> k_stage_names{"begin", "prepare",  "revalidate",
                                                        "post",  "document", "cancel"};
constexpr std::array<std::string_view, 5> k_results{"ok", "retired", "httpRejected",
                                                    "invalidResponse", "unavailable"};
// Counts decoded bytes of a prepare or revalidate body, not its Base64 text.
constexpr std::size_t k_max_other_bytes = 1'048'576;
constexpr std::size_t k_max_headers = 64;
constexpr std::size_t k_max_header_name = 128;
// Bounds the sum of all names and values in one payload's list, not a single header.
constexpr std::size_t k_max_header_bytes = 8192;
// The root object, its payload, the payload's header list and a header pair.
constexpr std::size_t k_max_depth = 4;

// Refused above its largest legal size before a byte of it is parsed; a key given twice, or
// containers nested deeper than any legal reply, are refused too.
std::optional<Json> parse_strictly(std::string_view raw) {
    auto parsed = read_json_text(raw, JsonTextLimits{k_max_wire_reply_bytes, k_max_depth});
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    return parsed;
}

// The result points into `object` and must not outlive it. Null stands for an absent key, which
// the value checks below accept, so a lookup can be passed straight to them.
const Json* member(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

bool is_text(const Json* value) {
    return value != nullptr && value->is_string();
}

// An integer written as one: "1.0" and "1e0" are not.
std::optional<std::int64_t> integer(const Json* value) {
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    // Values above the signed maximum are held as unsigned and would turn negative in the cast, so
    // 9223372036854775808 is refused here.
    if (value->is_number_unsigned()) {
        const auto unsigned_value = value->get<std::uint64_t>();
        if (unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsigned_value);
    }
    return value->get<std::int64_t>();
}

// Equal counts plus the presence of each listed key leave no room for an extra one. This holds
// only while the list itself names no key twice.
bool has_exactly(const Json& object, std::initializer_list<std::string_view> keys) {
    if (!object.is_object() || object.size() != keys.size()) {
        return false;
    }
    return std::all_of(keys.begin(), keys.end(),
                       [&](std::string_view key) { return member(object, key) != nullptr; });
}

// The text must match the canonical spelling of the expected bytes, and those bytes must form a
// version-4 UUID. A request holding any other kind of id can therefore match no reply.
bool is_wire_uuid_equal(const Json* value, const UuidBytes& expected) {
    return is_text(value) && value->get_ref<const std::string&>() == canonical_uuid(expected)
           && is_wire_uuid(value->get_ref<const std::string&>());
}

// 1 to 19 decimal digits without a leading zero, a positive value of 64 signed bits.
std::optional<std::int64_t> elapsed_nanoseconds(const Json* value) {
    if (!is_text(value)) {
        return std::nullopt;
    }
    const std::string& text = value->get_ref<const std::string&>();
    // Nineteen digits reach at most 9999999999999999999, which still fits 64 unsigned bits, so the
    // sum below cannot wrap and one comparison with the signed maximum at the end is enough.
    // Refusing a leading zero also rules out "0" itself.
    if (text.empty() || text.size() > 19 || text.front() == '0') {
        return std::nullopt;
    }
    std::uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        parsed = parsed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (parsed > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(parsed);
}

bool is_header_name(const std::string& name) {
    return !name.empty() && name.size() <= k_max_header_name
           && std::all_of(name.begin(), name.end(), [](char c) {
                  // The cast is needed because isalnum is undefined for a negative char.
                  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
              });
}

// Printable ASCII with the space; tabs, line breaks and bytes above 0x7E are refused. An empty
// value passes.
bool is_header_value(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7E;
    });
}

// An empty list is legal, a missing one is not.
bool are_headers(const Json* value) {
    if (value == nullptr || !value->is_array() || value->size() > k_max_headers) {
        return false;
    }
    std::size_t total = 0;
    std::set<std::string> names;
    for (const Json& entry : *value) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()
            || !entry[1].is_string()) {
            return false;
        }
        const auto& name = entry[0].get_ref<const std::string&>();
        const auto& text = entry[1].get_ref<const std::string&>();
        if (!is_header_name(name) || !is_header_value(text)) {
            return false;
        }
        total += name.size() + text.size();
        // Names are compared without regard to case, so "ETag" followed by "etag" counts as a
        // duplicate and fails the whole list.
        std::string folded = name;
        std::transform(folded.begin(), folded.end(), folded.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
        if (total > k_max_header_bytes || !names.insert(std::move(folded)).second) {
            return false;
        }
    }
    return true;
}

// `limit` is in decoded bytes. The length tests come before the decoder and the hash, so an
// oversized body is refused without either being run on it.
bool is_content_payload(const Json& payload, std::size_t limit) {
    if (!has_exactly(payload, {"status", "headers", "byteLength", "sha256", "contentBase64"})
        || integer(member(payload, "status")) != 200 || !are_headers(member(payload, "headers"))) {
        return false;
    }
    const auto length = integer(member(payload, "byteLength"));
    const Json* digest = member(payload, "sha256");
    const Json* content = member(payload, "contentBase64");
    // A length of 0 is refused, so an empty body does not pass, and negative lengths are gone
    // before the cast to unsigned.
    if (!length || *length < 1 || static_cast<std::uint64_t>(*length) > limit || !is_text(digest)
        || !is_text(content)) {
        return false;
    }
    const auto byte_length = static_cast<std::size_t>(*length);
    const std::string& text = content->get_ref<const std::string&>();
    // Padded Base64 takes four characters for each started group of three bytes: a byteLength of 4
    // needs (4 + 2) / 3 * 4 = 8 characters.
    if (text.size() > (limit + 2) / 3 * 4 || text.size() != (byte_length + 2) / 3 * 4) {
        return false;
    }
    // The strict decoder accepts exactly one spelling per byte sequence: its re-encoding.
    const auto bytes = platform::decode_base64(text);
    // Lengths 4, 5 and 6 all give 8 characters, so only the decoded size tells whether byteLength
    // was exact.
    if (!bytes || bytes->size() != byte_length) {
        return false;
    }
    const std::string& hex = digest->get_ref<const std::string&>();
    // Compared as text, so the digest has to use the same letter case as to_hex.
    return hex.size() == 64 && hex == platform::to_hex(platform::sha256(*bytes));
}

// The accepted shape depends on the stage that was requested; the caller has already matched the
// reply's own stage to it.
bool is_ok_payload(const Json& payload, WireStage stage) {
    switch (stage) {
        case WireStage::Begin: {
            if (!has_exactly(payload, {"deadlineElapsedRealtimeNanoseconds",
                                       "submitDeadlineElapsedRealtimeNanoseconds"})) {
                return false;
            }
            const auto deadline =
                elapsed_nanoseconds(member(payload, "deadlineElapsedRealtimeNanoseconds"));
            const auto submit =
                elapsed_nanoseconds(member(payload, "submitDeadlineElapsedRealtimeNanoseconds"));
            // The submit deadline may equal the overall deadline but not lie after it.
            return deadline && submit && *submit <= *deadline;
        }
        case WireStage::Cancel:
            // The key test has to come first, because indexing a const object requires the key to
            // exist. Both true and false are legal values.
            return has_exactly(payload, {"cancelled"}) && payload["cancelled"].is_boolean();
        case WireStage::Post:
            return has_exactly(payload, {"status", "headers"})
                   && integer(member(payload, "status")) == 201
                   && are_headers(member(payload, "headers"));
        case WireStage::Document:
            return is_content_payload(payload, k_max_wire_document_bytes);
        case WireStage::Prepare:
        case WireStage::Revalidate:
            return is_content_payload(payload, k_max_other_bytes);
    }
    // Reached only by a value outside the enum, since each named stage returns from its case.
    return false;
}

}  // namespace

std::string_view wire_stage_name(WireStage stage) {
    return k_stage_names[static_cast<std::size_t>(stage)];
}

// The reply has to repeat these ids, the ticket and the stage name; check_android_wire_reply
// compares them with the same request.
NativeRecord wire_request_record(const AndroidWireRequest& request) {
    return NativeRecord{{"stage", wire_stage_name(request.stage)},
                        {"key",
                         {{"operationID", canonical_uuid(request.operation_id)},
                          {"generation", canonical_uuid(request.generation)}}},
                        {"ticket", canonical_uuid(request.ticket)}};
}

// Comparing with the re-encoded text leaves one spelling per UUID, whatever else parse_uuid may
// accept. The version is the high half of byte 6 (0x40 to 0x4F) and the variant the top two bits
// of byte 8 (0x80 to 0xBF).
bool is_wire_uuid(std::string_view text) {
    const auto bytes = parse_uuid(text);
    return bytes && text == canonical_uuid(*bytes) && ((*bytes)[6] >> 4U) == 4
           && ((*bytes)[8] & 0xC0U) == 0x80U;
}

WireReplyCheck check_android_wire_reply(std::string_view raw, const AndroidWireRequest& request) {
    WireReplyCheck check;
    const auto reply = parse_strictly(raw);
    if (!reply) {
        return check;
    }
    const Json* key = member(*reply, "key");
    const Json* stage = member(*reply, "stage");
    const Json* started = member(*reply, "jobMayHaveStarted");
    // The type of the started flag is part of the identity, so the flag can be read as a bool
    // right after this test.
    check.identity_matches =
        integer(member(*reply, "version")) == 1 && key != nullptr
        && has_exactly(*key, {"operationID", "generation"})
        && is_wire_uuid_equal(member(*key, "operationID"), request.operation_id)
        && is_wire_uuid_equal(member(*key, "generation"), request.generation)
        && is_wire_uuid_equal(member(*reply, "ticket"), request.ticket) && is_text(stage)
        && stage->get_ref<const std::string&>() == wire_stage_name(request.stage)
        && started != nullptr && started->is_boolean();
    if (!check.identity_matches) {
        return check;
    }
    // Set before the remaining rules are tested: a reply with the right identity but a broken
    // payload or an extra key still reports that the job may have started.
    check.job_may_have_started = started->get<bool>();
    const Json* result = member(*reply, "result");
    const Json* payload = member(*reply, "payload");
    // Once all seven keys are known to be present, `payload` cannot be a null pointer in the lines
    // below.
    if (!has_exactly(
            *reply, {"version", "key", "ticket", "stage", "result", "jobMayHaveStarted", "payload"})
        || !is_text(result)
        || std::find(k_results.begin(), k_results.end(), result->get_ref<const std::string&>())
               == k_results.end()) {
        return check;
    }
    if (result->get_ref<const std::string&>() != "ok") {
        // A result other than "ok" must carry a JSON null, so "retired" with an empty object is
        // invalid.
        check.valid = payload->is_null();
        return check;
    }
    check.valid = is_ok_payload(*payload, request.stage);
    return check;
}

WireReplyCheck handle_android_wire_outcome(const WireOutcome& outcome,
                                           const AndroidWireRequest& request) {
    if (!outcome) {
        return {};  // the system side's own failure, such as its time-out: nothing to record
    }
    const WireReplyCheck check = check_android_wire_reply(*outcome, request);
    // `valid` is deliberately left out of this condition. The flag is only ever raised here, so a
    // later reply that says false does not clear it.
    if (check.identity_matches && check.job_may_have_started) {
        // Locking the weak pointer keeps the operation alive for the write, and a poisoned mutex
        // does not stop the write either.
        if (const auto operation = request.operation.lock()) {
            operation->lock_even_if_poisoned()->job_may_have_started = true;
        } else if (request.flags) {
            request.flags->job_may_have_started.store(true);
        }
    }
    return check;
}

// Both parameters are taken by value because the coroutine runs detached and its frame must own
// them across the wait.
asio::awaitable<void> exchange_android_wire(MobileWait<WireOutcome> wait,
                                            AndroidWireRequest request) {
    auto result = co_await wait.run();
    // A wait that ends without an outcome records nothing here.
    if (auto* outcome = std::get_if<WireOutcome>(&result)) {
        static_cast<void>(handle_android_wire_outcome(*outcome, request));
    }
}

}  // namespace qb::core
