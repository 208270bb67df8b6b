/*
 * Keeps an operation's progress and its key behind two separate locks, with atomics for stopping
 * and claiming. The can_ tests change nothing and the start_ steps test nothing, so a test and its
 * step must run under one hold of the state lock. Key texts are parsed to bytes, recorded once,
 * and later reports are compared with that record.
 */
#include "core/export/native_export_operation.hpp"

namespace qb::core {

bool ExportOperationState::can_prepare() const {
    return phase == ExportPhase::Reserved && !presented;
}

void ExportOperationState::start_preparing(CheckedContent content) {
    prepared = std::move(content);
    phase = ExportPhase::Preparing;
}

bool ExportOperationState::can_present(const std::optional<std::string>& given) const {
    return phase == ExportPhase::Prepared && !presented && ticket == given;
}

void ExportOperationState::start_presenting() {
    presented = true;
    may_have_gone_out = true;
    // With the ticket dropped and `presented` set, can_present refuses a second present whatever
    // the phase becomes.
    ticket.reset();
    phase = ExportPhase::Presenting;
}

ExportOperation::ExportOperation(Deadline local_deadline_, UuidBytes operation_id_,
                                 std::uint64_t system_deadline_, ExportDocument document_,
                                 ExportFamily family_)
    : local_deadline(local_deadline_),
      cancel_sender(std::make_unique<CancelSender>()),
      operation_id(operation_id_),
      system_deadline(system_deadline_),
      document(document_),
      family(family_) {}

void ExportOperation::enter_final(ExportOperationState& s, ExportPhase phase) {
    s.phase = phase;
    s.ticket.reset();
    stop();
}

void ExportOperation::stop() {
    // The exchange gives true to one caller only, so repeated or concurrent stops send a single
    // cancel.
    if (active.exchange(false)) {
        cancel_sender->send_cancel();
    }
}

ExportResult<SystemKey> ExportOperation::recorded_key() {
    auto key = m_system_key.lock();
    if (!key || !**key) {
        return fail(export_error(ExportCode::InvalidRequest));
    }
    return ***key;
}

ExportResult<void> ExportOperation::record_key(const SystemKey& key) {
    auto recorded = m_system_key.lock();
    if (!recorded) {
        return fail(export_error(ExportCode::InvalidRequest));
    }
    // A second call succeeds but keeps the first key, so success does not mean that `key` is the
    // recorded one.
    if (!**recorded) {
        **recorded = key;
    }
    return {};
}

ExportResult<void> ExportOperation::check_reported_key(std::string_view reported_id,
                                                       std::string_view reported_generation) {
    QB_TRY_ASSIGN(const SystemKey reported, parse_system_key(reported_id, reported_generation));
    QB_TRY_ASSIGN(const SystemKey recorded, recorded_key());
    if (reported != recorded) {
        return fail(export_error(ExportCode::InvalidResponse));
    }
    return {};
}

ExportError ExportOperation::flagged(ExportError error) {
    auto locked = state.lock();
    // Takes the state lock itself, so the caller must not hold it. If the lock is unusable, the
    // error says that something may have gone out.
    error.may_have_exported = !locked || (*locked)->may_have_gone_out;
    return error;
}

ExportResult<SystemKey> parse_system_key(std::string_view operation_id,
                                         std::string_view generation) {
    const auto id = parse_export_family_id(operation_id);
    const auto gen = parse_export_family_id(generation);
    if (!id || !gen) {
        return fail(export_error(ExportCode::InvalidResponse));
    }
    return SystemKey{*id, *gen};
}

ExportKeyTexts key_texts(const SystemKey& key) {
    return ExportKeyTexts{canonical_uuid(key.operation_id), canonical_uuid(key.generation)};
}

std::optional<ExportClaim> ExportClaim::take(const ExportOperationRef& op) {
    bool expected = false;
    // A second claimant gets nothing at once instead of waiting; the flag is cleared when the
    // guard that holds the operation is destroyed.
    if (!op->in_use.compare_exchange_strong(expected, true)) {
        return std::nullopt;
    }
    return ExportClaim(op);
}

}  // namespace qb::core
