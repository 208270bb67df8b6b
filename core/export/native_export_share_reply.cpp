/*
 * Reads reply texts into JSON objects and lets two facts from them reach an operation: its
 * reservation key, and that something may have been shared. Both recorders drop a reply that does
 * not fit and report no error. The second compares the reply with the key the first recorded, so a
 * flag that arrives before any key is recorded changes nothing.
 */
#include "core/export/native_export_share_reply.hpp"

#include "core/common/bounded_json.hpp"
#include "core/export/native_export_share_wire.hpp"

namespace qb::core {
namespace {

using webhost::Json;

// Far more than any reply within the bounds can take, yet a bound on what is parsed at all.
constexpr JsonTextLimits k_reply_text_limits{std::size_t{64} * 1024, 16};

// The key of a reply, when it reads as a WireKey whose texts pass the id rule.
std::optional<SystemKey> reply_key(const Json& reply) {
    if (!reply.is_object()) {
        return std::nullopt;
    }
    const auto key = reply.find("key");
    if (key == reply.end()) {
        return std::nullopt;
    }
    auto wire = read_wire_key(*key);
    if (!wire) {
        return std::nullopt;
    }
    auto parsed = parse_system_key(wire->operation_id, wire->generation);
    if (!parsed) {
        return std::nullopt;
    }
    return *parsed;
}

// The number must be stored as an unsigned integer, so a version written as -1, 1.0 or a string
// fails before any comparison.
bool is_share_version_and_family(const Json& reply) {
    if (!reply.is_object()) {
        return false;
    }
    const auto version = reply.find("version");
    const auto family = reply.find("family");
    return version != reply.end() && version->is_number_unsigned()
           && *version == version_number(RecordVersion::Share) && family != reply.end()
           && family->is_string() && *family == "share";
}

}  // namespace

std::optional<Json> read_share_reply(std::string_view text) {
    auto value = read_json_text(text, k_reply_text_limits);
    if (!value || !share_reply_within_bounds(*value) || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

void record_reservation_key(ExportOperation& op, const Json& reply) {
    if (op.family != ExportFamily::Share || !is_share_version_and_family(reply)) {
        return;
    }
    const auto key = reply_key(reply);
    if (!key || key->operation_id != op.operation_id) {
        return;
    }
    // Only the first matching reservation is recorded; an unusable lock records nothing.
    static_cast<void>(op.record_key(*key));
}

void record_may_have_shared(ExportOperation& op, const Json& reply) {
    if (op.family != ExportFamily::Share || !reply.is_object()) {
        return;
    }
    const auto flag = reply.find("mayHaveShared");
    if (flag == reply.end() || !flag->is_boolean() || !flag->get<bool>()) {
        return;
    }
    // The whole key has to match, generation included, so a report for another generation under
    // the same operation id leaves this one alone.
    const auto key = reply_key(reply);
    const auto recorded = op.recorded_key();
    if (!key || !recorded || *key != *recorded) {
        return;
    }
    if (auto state = op.state.lock()) {
        ExportOperationState& s = **state;
        s.may_have_gone_out = true;
        s.ticket.reset();
        // An outcome already settled can't stand once something may have gone out, so it turns
        // into Unknown; a phase that is not final stays as it is.
        if (is_final_phase(s.phase)) {
            s.phase = ExportPhase::Unknown;
        }
    }
}

void record_may_have_shared_text(ExportOperation& op, std::string_view reply) {
    if (auto value = read_share_reply(reply)) {
        record_may_have_shared(op, *value);
    }
}

}  // namespace qb::core
