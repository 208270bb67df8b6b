#include "core/export/native_export_commands.hpp"

#include "core/export/native_export_content.hpp"
#include "core/export/native_export_exchange.hpp"
#include "core/export/native_export_receipts.hpp"
#include "core/export/native_export_replies.hpp"

namespace qb::core {
namespace {

using webhost::OrderedJson;

ExportError invalid_request(bool may_have_exported = false) {
    return export_error(ExportCode::InvalidRequest, may_have_exported);
}

ExportError invalid_response() {
    return export_error(ExportCode::InvalidResponse);
}

// The content of a StatusReceipt.
ExportResult<OrderedJson> status_receipt(NativeExportBroker& broker, ExportOperation& op) {
    // Read before the operation's lock: remaining_ms takes no lock, but keeps the hold short.
    return operation_receipt(op, broker.remaining_ms(op));
}

// A refusal with the flag of the operation it names.
ExportError export_refusal(const KeyedRefusal& refusal) {
    return refusal.op ? refusal.op->flagged(refusal.error) : refusal.error;
}

ExportResult<ExportClaim> start_keyed(const webhost::Window& window, NativeExportBroker& broker,
                                      std::uint8_t version, std::string operation_id,
                                      std::string generation, SwitchGate gate) {
    auto claimed =
        broker.claim(window, ExportFamily::Export, version,
                     ExportKeyTexts{std::move(operation_id), std::move(generation)}, gate);
    if (!claimed) {
        return fail(export_refusal(claimed.error()));
    }
    return std::move(claimed).value();
}

}  // namespace

ExportResult<OrderedJson> native_export_capabilities(const webhost::Window& window,
                                                     NativeExportBroker& broker) {
    QB_TRY(ensure_export_main_window(window));
    return capabilities_record(ExportFamily::Export, broker.mode);
}

asio::awaitable<ExportResult<OrderedJson>> native_export_begin(const webhost::Window& window,
                                                               NativeExportBroker& broker,
                                                               std::uint8_t version,
                                                               std::string operation_id,
                                                               ExportDocument document) {
    auto begun = broker.open(window, ExportFamily::Export, version, operation_id, document);
    if (!begun) {
        co_return fail(begun.error());
    }
    const ExportOperationRef op = std::move(begun).value();
    ExportLease lease(broker, op);
    if (auto checked = broker.ensure_export_enabled(); !checked) {
        co_return fail(checked.error());
    }
    if (auto ready = co_await query_export_availability(broker, op); !ready) {
        co_return fail(ready.error());
    }
    if (!broker.is_current(*op)) {
        co_return fail(export_error(ExportCode::Expired));
    }
    // Requests go to the exchanges as named values: the compiler mishandles a temporary that is
    // converted into a coroutine's parameter.
    ExportRequest reserve = ExportReserveRequest{new_ticket(), canonical_uuid(op->operation_id),
                                                 std::to_string(op->system_deadline), document};
    auto reply = co_await export_exchange(broker, op, std::move(reserve));
    if (!reply) {
        co_return fail(reply.error());
    }
    if (auto checked = check_export_reservation(broker, op, *reply); !checked) {
        broker.retire(op, ExportPhase::Failed);
        co_return fail(checked.error());
    }
    const std::uint64_t remaining = broker.remaining_ms(*op);
    if (remaining == 0) {
        broker.retire(op, ExportPhase::Failed);
        co_return fail(export_error(ExportCode::Expired));
    }
    lease.release();
    co_return begin_receipt(*op, remaining);
}

asio::awaitable<ExportResult<OrderedJson>> native_export_prepare(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, std::string generation, std::string_view content_base64) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim, start_keyed(window, broker, version, operation_id,
                                                          generation, SwitchGate::Checked));
    const ExportOperationRef& op = claim.op();
    if (!broker.is_current(*op)) {
        co_return fail(broker.expire(op));
    }
    if (auto may_prepare = broker.check_may_prepare(op); !may_prepare) {
        co_return fail(may_prepare.error());
    }
    // No lock is held while a large document is checked.
    auto content = check_export_content(content_base64, op->document.format);
    if (!content) {
        co_return fail(content.error());
    }
    if (broker.exchange_in_flight()) {
        co_return fail(op->flagged(export_error(ExportCode::Busy)));
    }
    const ExportStep step{ExportStep::Kind::Prepare, std::move(content).value(), std::nullopt};
    if (auto committed = broker.commit(op, step); !committed) {
        co_return fail(committed.error());
    }
    auto key = op->recorded_key();
    if (!key) {
        co_return fail(key.error());
    }
    ExportRequest prepare =
        ExportPrepareRequest{std::make_shared<const std::string>(content_base64), key_texts(*key)};
    auto reply = co_await export_exchange(broker, op, std::move(prepare));
    if (!reply) {
        co_return fail(broker.retire_after_wait_failure(op, reply.error()));
    }
    if (!is_export_preparation(*op, *reply)) {
        co_return fail(broker.retire_after_wait_failure(op, invalid_response()));
    }
    co_return status_receipt(broker, *op);
}

asio::awaitable<ExportResult<OrderedJson>> native_export_status(const webhost::Window& window,
                                                                NativeExportBroker& broker,
                                                                std::uint8_t version,
                                                                std::string operation_id,
                                                                std::string generation) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim, start_keyed(window, broker, version, operation_id,
                                                          generation, SwitchGate::Skipped));
    const ExportOperationRef& op = claim.op();
    if (!broker.retire_if_stale(op) && broker.export_enabled) {
        auto key = op->recorded_key();
        if (!key) {
            co_return fail(key.error());
        }
        ExportRequest request = ExportStatusRequest{key_texts(*key)};
        auto reply = co_await export_exchange(broker, op, std::move(request));
        if (!reply) {
            co_return fail(broker.retire_after_wait_failure(op, reply.error()));
        }
        if (auto accepted = accept_export_report(broker, op, *reply); !accepted) {
            if (accepted.error().code != ExportCode::Busy) {
                broker.retire(op, ExportPhase::Failed);
            }
            co_return fail(op->flagged(accepted.error()));
        }
    }
    co_return status_receipt(broker, *op);
}

asio::awaitable<ExportResult<OrderedJson>> native_export_present(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, std::string generation, std::string ticket_text) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim, start_keyed(window, broker, version, operation_id,
                                                          generation, SwitchGate::Checked));
    const ExportOperationRef& op = claim.op();
    const auto ticket_bytes = parse_export_family_id(ticket_text);
    if (!ticket_bytes) {
        co_return fail(op->flagged(invalid_request()));
    }
    const std::string ticket = canonical_uuid(*ticket_bytes);
    if (!broker.is_current(*op)) {
        co_return fail(broker.expire(op));
    }
    if (broker.exchange_in_flight()) {
        co_return fail(op->flagged(export_error(ExportCode::Busy)));
    }
    const ExportStep step{ExportStep::Kind::Present, {}, ticket};
    if (auto committed = broker.commit(op, step); !committed) {
        co_return fail(committed.error());
    }
    auto key = op->recorded_key();
    if (!key) {
        co_return fail(key.error());
    }
    ExportRequest present = ExportPresentRequest{ticket, key_texts(*key)};
    auto reply = co_await export_exchange(broker, op, std::move(present));
    ExportResult<void> accepted;
    if (!reply) {
        accepted = fail(reply.error());
    } else if (!is_export_presentation(*op, *reply)) {
        accepted = fail(invalid_response());
    }
    if (!accepted) {
        // The ticket was handed over: something may already have gone out.
        broker.retire(op, ExportPhase::Unknown);
        co_return fail(op->flagged(accepted.error()));
    }
    co_return status_receipt(broker, *op);
}

ExportResult<OrderedJson> native_export_cancel(const webhost::Window& window,
                                               NativeExportBroker& broker, std::uint8_t version,
                                               const std::string& operation_id,
                                               const std::string& generation) {
    auto cancelled = broker.cancel(window, ExportFamily::Export, version,
                                   ExportKeyTexts{operation_id, generation});
    if (!cancelled) {
        return fail(export_refusal(cancelled.error()));
    }
    if (cancelled->op) {
        return status_receipt(broker, *cancelled->op);
    }
    return unknown_receipt(ExportFamily::Export, cancelled->key);
}

}  // namespace qb::core
