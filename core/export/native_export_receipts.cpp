/*
 * Builds the JSON answers from an operation's fixed fields, its recorded key and its locked state.
 * Receipts share one head, to which each builder adds what it knows: a begin adds no phase or
 * ticket, a status reads the state, and a cancel for an unknown key fills in fixed values. Members
 * that have no value are written as null rather than left out.
 */
#include "core/export/native_export_receipts.hpp"

#include <optional>
#include <string_view>

namespace qb::core {
namespace {

using webhost::OrderedJson;

const char* flag_member(ExportFamily family) {
    return family == ExportFamily::Export ? "mayHaveExported" : "mayHaveShared";
}

// Export has a name for each phase; share may have none, so callers must check the result before
// using it.
std::optional<std::string_view> phase_name(ExportFamily family, ExportPhase phase) {
    if (family == ExportFamily::Export) {
        return export_phase_name(phase);
    }
    return share_phase_name(phase);
}

// What an unreadable operation gives: export reads its own state wrongly, share the system
// side's.
ExportError unreadable(ExportFamily family) {
    return export_error(family == ExportFamily::Export ? ExportCode::InvalidRequest
                                                       : ExportCode::InvalidResponse);
}

}  // namespace

OrderedJson capabilities_record(ExportFamily family, ExportMode mode) {
    OrderedJson capabilities = OrderedJson::object();
    capabilities["version"] = version_number(record_version_of(family));
    if (family == ExportFamily::Share) {
        capabilities["family"] = "share";
    }
    capabilities["platform"] = "windows";
    capabilities["implemented"] = false;
    capabilities["supported"] = false;
    capabilities["hardwareValidated"] = false;
    // Share is only offered in the full mode, so it always names both formats.
    capabilities["formats"] = family == ExportFamily::Export && mode == ExportMode::CsvOnly
                                  ? OrderedJson::array({"csv"})
                                  : OrderedJson::array({"pdf", "csv"});
    capabilities["maxBytes"] = k_export_max_bytes;
    capabilities["ttlMs"] = k_export_ttl_ms;
    return capabilities;
}

OrderedJson receipt_head(ExportFamily family, const SystemKey& key) {
    OrderedJson receipt = OrderedJson::object();
    receipt["version"] = version_number(record_version_of(family));
    if (family == ExportFamily::Share) {
        receipt["family"] = "share";
    }
    // The ids are written from the stored bytes in canonical form, not from the text that the
    // system side sent.
    receipt["operationId"] = canonical_uuid(key.operation_id);
    receipt["generation"] = canonical_uuid(key.generation);
    return receipt;
}

ExportResult<OrderedJson> begin_receipt(ExportOperation& op, std::uint64_t remaining) {
    // Fails with InvalidRequest until a reservation has recorded the key, so this must follow
    // record_key. The state lock is not needed, since the document never changes.
    QB_TRY_ASSIGN(const SystemKey key, op.recorded_key());
    OrderedJson receipt = receipt_head(op.family, key);
    receipt["document"] = to_json(op.document);
    receipt["remainingMs"] = remaining;
    return receipt;
}

ExportResult<OrderedJson> operation_receipt(ExportOperation& op, std::uint64_t remaining) {
    // The key is read before the state lock is taken, so the two locks are not held together here.
    QB_TRY_ASSIGN(const SystemKey key, op.recorded_key());
    auto locked = op.state.lock();
    if (!locked) {
        return fail(unreadable(op.family));
    }
    // Everything below is read under one hold of the lock, so phase, ticket and flag belong to the
    // same moment.
    const ExportOperationState& s = **locked;
    const auto phase = phase_name(op.family, s.phase);
    // For example, a share operation in DescriptorVerified has no share name and fails here.
    if (!phase) {
        return fail(export_error(ExportCode::InvalidResponse));
    }
    OrderedJson receipt = receipt_head(op.family, key);
    receipt["document"] = s.document_visible ? to_json(op.document) : OrderedJson(nullptr);
    receipt["phase"] = *phase;
    // A ticket is good only while prepared and before anything may have gone out.
    receipt["ticket"] = s.phase == ExportPhase::Prepared && !s.may_have_gone_out && s.ticket
                            ? OrderedJson(*s.ticket)
                            : OrderedJson(nullptr);
    receipt["metadata"] = s.metadata ? to_json(*s.metadata) : OrderedJson(nullptr);
    receipt[flag_member(op.family)] = s.may_have_gone_out;
    // A final phase shows 0 whatever the caller passes: 1500 stays 1500 while Prepared but becomes
    // 0 once Cancelled.
    receipt["remainingMs"] = is_final_phase(s.phase) ? 0 : remaining;
    return receipt;
}

OrderedJson unknown_receipt(ExportFamily family, const SystemKey& key) {
    OrderedJson receipt = receipt_head(family, key);
    receipt["document"] = nullptr;
    // Both families name Unknown, so the optional holds a value here; removing "unknown" from the
    // share table would break this.
    receipt["phase"] = *phase_name(family, ExportPhase::Unknown);
    receipt["ticket"] = nullptr;
    receipt["metadata"] = nullptr;
    receipt[flag_member(family)] = true;
    receipt["remainingMs"] = 0;
    return receipt;
}

}  // namespace qb::core
