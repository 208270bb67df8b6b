#include "core/export/native_export_commands.hpp"

#include "core/export/native_export_content.hpp"
#include "core/export/native_export_exchange.hpp"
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

OrderedJson receipt_head(const UuidBytes& operation_id, const UuidBytes& generation) {
    OrderedJson receipt = OrderedJson::object();
    receipt["version"] = version_number(RecordVersion::Export);
    receipt["operationId"] = canonical_uuid(operation_id);
    receipt["generation"] = canonical_uuid(generation);
    return receipt;
}

// The content of a StatusReceipt.
ExportResult<OrderedJson> status_receipt(NativeExportBroker& broker, ExportOperation& op) {
    QB_TRY_ASSIGN(const SystemKey key, op.recorded_key());
    // Read before the operation's lock: remaining_ms takes no lock, but keeps the hold short.
    const std::uint64_t remaining = broker.remaining_ms(op);
    auto state = op.state.lock();
    if (!state) {
        return fail(invalid_request());
    }
    const ExportOperationState& s = **state;
    OrderedJson receipt = receipt_head(key.operation_id, key.generation);
    receipt["document"] = s.document_visible ? to_json(op.document) : OrderedJson(nullptr);
    receipt["phase"] = export_phase_name(s.phase);
    receipt["ticket"] = s.ticket ? OrderedJson(*s.ticket) : OrderedJson(nullptr);
    receipt["metadata"] = s.metadata ? to_json(*s.metadata) : OrderedJson(nullptr);
    receipt["mayHaveExported"] = s.may_have_gone_out;
    receipt["remainingMs"] = is_final_phase(s.phase) ? 0 : remaining;
    return receipt;
}

// A wrong version names the flag of the operation the key finds; the key's own error otherwise.
ExportResult<void> check_export_version(NativeExportBroker& broker, std::uint8_t version,
                                        std::string_view operation_id,
                                        std::string_view generation) {
    if (version == version_number(RecordVersion::Export)) {
        return {};
    }
    QB_TRY_ASSIGN(const ExportOperationRef op,
                  broker.find(operation_id, generation, ExportFamily::Export));
    return fail(op->flagged(invalid_request()));
}

// The checks every command after begin runs first: window, version, (gate), key; then the
// operation's claim, which the command holds to its end.
ExportResult<ExportClaim> start_keyed(const webhost::Window& window, NativeExportBroker& broker,
                                      std::uint8_t version, const std::string& operation_id,
                                      const std::string& generation, SwitchGate gate) {
    QB_TRY(ensure_export_main_window(window));
    QB_TRY(check_export_version(broker, version, operation_id, generation));
    if (gate == SwitchGate::Checked) {
        QB_TRY(broker.ensure_export_enabled());
    }
    QB_TRY_ASSIGN(const ExportOperationRef op,
                  broker.find(operation_id, generation, ExportFamily::Export));
    auto claim = ExportClaim::take(op);
    if (!claim) {
        return fail(op->flagged(export_error(ExportCode::Busy)));
    }
    return std::move(*claim);
}

bool mode_allows(ExportMode mode, ExportFormat format) {
    return mode == ExportMode::Full || (mode == ExportMode::CsvOnly && format == ExportFormat::Csv);
}

}  // namespace

ExportResult<OrderedJson> native_export_capabilities(const webhost::Window& window,
                                                     NativeExportBroker& broker) {
    QB_TRY(ensure_export_main_window(window));
    OrderedJson capabilities = OrderedJson::object();
    capabilities["version"] = version_number(RecordVersion::Export);
    capabilities["platform"] = "windows";
    capabilities["implemented"] = false;
    capabilities["supported"] = false;
    capabilities["hardwareValidated"] = false;
    capabilities["formats"] = broker.mode == ExportMode::CsvOnly
                                  ? OrderedJson::array({"csv"})
                                  : OrderedJson::array({"pdf", "csv"});
    capabilities["maxBytes"] = k_export_max_bytes;
    capabilities["ttlMs"] = k_export_ttl_ms;
    return capabilities;
}

asio::awaitable<ExportResult<OrderedJson>> native_export_begin(const webhost::Window& window,
                                                               NativeExportBroker& broker,
                                                               std::uint8_t version,
                                                               std::string operation_id,
                                                               ExportDocument document) {
    if (auto checked = ensure_export_main_window(window); !checked) {
        co_return fail(checked.error());
    }
    if (version != version_number(RecordVersion::Export)) {
        co_return fail(invalid_request());
    }
    if (!mode_allows(broker.mode, document.format)) {
        co_return fail(export_error(ExportCode::Unsupported));
    }
    if (auto checked = broker.ensure_export_enabled(); !checked) {
        co_return fail(checked.error());
    }
    auto id = check_export_id(operation_id);
    if (!id) {
        co_return fail(id.error());
    }
    auto begun = broker.begin(*id, document, ExportFamily::Export);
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
    auto key = op->recorded_key();
    if (!key) {
        co_return fail(key.error());
    }
    OrderedJson receipt = receipt_head(key->operation_id, key->generation);
    receipt["document"] = to_json(document);
    receipt["remainingMs"] = remaining;
    co_return receipt;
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
    if (auto committed = broker.commit_preparing(op, std::move(content).value()); !committed) {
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
    if (!broker.is_current(*op)) {
        if (op->active.load()) {
            broker.retire(op, ExportPhase::Expired);
        }
    } else if (broker.export_enabled) {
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
    if (auto committed = broker.commit_presenting(op, ticket); !committed) {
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
    QB_TRY(ensure_export_main_window(window));
    QB_TRY(check_export_version(broker, version, operation_id, generation));
    QB_TRY_ASSIGN(const UuidBytes id, check_export_id(operation_id));
    QB_TRY_ASSIGN(const UuidBytes gen, check_export_id(generation));
    if (auto found = broker.find(operation_id, generation, ExportFamily::Export)) {
        broker.retire(*found, ExportPhase::Cancelled);
        return status_receipt(broker, **found);
    }
    OrderedJson receipt = receipt_head(id, gen);
    receipt["document"] = nullptr;
    receipt["phase"] = export_phase_name(ExportPhase::Unknown);
    receipt["ticket"] = nullptr;
    receipt["metadata"] = nullptr;
    receipt["mayHaveExported"] = true;
    receipt["remainingMs"] = 0;
    return receipt;
}

}  // namespace qb::core
