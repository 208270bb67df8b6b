/*
 * Takes a native export through its steps, from a reservation over prepared content and a
 * handed-over ticket to a final phase. Begin records the key that the system side returns, and the
 * later commands must name that key. Prepare, status and present hold a claim on the operation
 * while they await an exchange, whereas cancel takes none and does not wait. The operation's
 * locked state is shared by them: phase, ticket, content digest and a flag for a possible export.
 * That flag is only ever raised here, and it travels with the errors, so a caller learns when
 * something may already have gone out.
 */
#include "core/native_export_commands.hpp"

#include <charconv>

#include "core/native_export_content.hpp"
#include "core/native_export_exchange.hpp"

namespace qb::core {
namespace {

using webhost::OrderedJson;

ExportError invalid_request(bool may_have_exported = false) {
    return export_error(ExportCode::InvalidRequest, may_have_exported);
}

ExportError invalid_response() {
    return export_error(ExportCode::InvalidResponse);
}

ExportError flagged(ExportOperation& op, ExportCode code) {
    return with_may_have_exported(op, export_error(code));
}

// A reply that nobody took: a reservation of the broker's form still names the key, so that the
// retire can release it.
void late_export_reply(const std::weak_ptr<ExportBrokerShared>& weak_broker,
                       const std::weak_ptr<ExportOperation>& weak_op, ExportCallOutcome outcome) {
    // Only weak references reach this point. If the broker or the operation is gone, there is
    // nothing left to retire.
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (!broker || !op) {
        return;
    }
    if (const auto* reply = std::get_if<ExportReply>(&outcome)) {
        const ExportKeyTexts* key = nullptr;
        if (const auto* full = std::get_if<ExportReservation>(reply); full && broker->mode == 0) {
            key = &full->key;
        } else if (const auto* csv = std::get_if<CsvReservation>(reply); csv && broker->mode == 1) {
            key = &csv->key;
        }
        if (key != nullptr) {
            // The key is recorded only if it names this operation. The result is dropped because
            // the retire below runs either way.
            if (auto parsed = parse_system_key(key->operation_id, key->generation);
                parsed && parsed->operation_id == op->operation_id) {
                static_cast<void>(record_system_key(*op, *parsed));
            }
        }
    }
    retire_export_operation(broker, op, ExportPhase::Cancelled);
}

// One export exchange: the reply, or the error (the system side's own, or the wait's).
asio::awaitable<ExportResult<ExportReply>> export_exchange(const ExportBroker& broker,
                                                           const ExportOperationRef& op,
                                                           ExportRequest request) {
    auto channel = system_channel(*broker);
    if (!channel) {
        co_return fail(channel.error());
    }
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    // The fallback may run after the command has ended, so it holds weak references and does not
    // prolong the life of the broker or the operation.
    const std::weak_ptr<ExportBrokerShared> weak_broker = broker;
    const std::weak_ptr<ExportOperation> weak_op = op;
    // The call owns its request and a share of the channel, so neither depends on this coroutine's
    // locals.
    auto factory = export_call_factory<ExportCallOutcome>(
        [system, request = std::move(request)] { return system->start_export(request); });
    Delivery<ExportCallOutcome>::Fallback fallback = [weak_broker,
                                                      weak_op](ExportCallOutcome outcome) {
        late_export_reply(weak_broker, weak_op, std::move(outcome));
    };
    auto result = co_await run_export_call<ExportCallOutcome>(
        broker, op, k_export_exchange_limit, std::move(factory), std::move(fallback));
    // Two layers can fail. A WaitFailure means that the wait gave no outcome, while an ExportError
    // inside the outcome came from the call itself.
    if (const auto* failure = std::get_if<WaitFailure>(&result)) {
        co_return fail(export_error_for_wait_failure(*failure));
    }
    auto& outcome = std::get<ExportCallOutcome>(result);
    if (const auto* error = std::get_if<ExportError>(&outcome)) {
        co_return fail(*error);
    }
    co_return std::move(std::get<ExportReply>(outcome));
}

// 1 to 20 ASCII digits, no leading zero, not above the largest signed 64-bit value; rewritten in
// plain decimal.
std::optional<std::string> csv_deadline_text(const std::string& text) {
    // The zero test also refuses "0" itself. Twenty digits can still pass here and overflow, which
    // from_chars reports below.
    if (text.empty() || text.size() > 20 || text[0] == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing characters: "12a" stops at the "a". The limit lets
    // 9223372036854775807 through and refuses 9223372036854775808, although that still fits the
    // unsigned value.
    if (error != std::errc() || end != text.data() + text.size()
        || value > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return std::to_string(value);
}

// What the checks need of a reservation of either form.
struct ReservationView {
    std::uint8_t version = 0;
    // Points into the reply that the view was made from, so the view must not outlive that reply.
    const ExportKeyTexts* key = nullptr;
    ExportDocument document;
    std::string deadline;
};

// The reply's form must match the broker's mode; a full reservation in mode 1 gives nothing, just
// like an unreadable deadline. The CSV form carries no format, so it is filled in here and the
// caller can compare both forms with the operation's document.
std::optional<ReservationView> reservation_of_mode(std::uint8_t mode, const ExportReply& reply) {
    if (const auto* full = std::get_if<ExportReservation>(&reply); full && mode == 0) {
        return ReservationView{full->version, &full->key, full->document, full->deadline};
    }
    if (const auto* csv = std::get_if<CsvReservation>(&reply); csv && mode == 1) {
        auto plain = csv_deadline_text(csv->deadline);
        if (!plain) {
            return std::nullopt;
        }
        return ReservationView{csv->version, &csv->key,
                               ExportDocument{ExportFormat::Csv, csv->csv_title},
                               std::move(*plain)};
    }
    return std::nullopt;
}

// The reservation's checks; its key is recorded as soon as it parses.
ExportResult<void> check_export_reservation(ExportBrokerShared& broker,
                                            const ExportOperationRef& op,
                                            const ExportReply& reply) {
    const auto reservation = reservation_of_mode(broker.mode, reply);
    if (!reservation) {
        return fail(invalid_response());
    }
    QB_TRY_ASSIGN(const SystemKey parsed,
                  parse_system_key(reservation->key->operation_id, reservation->key->generation));
    // Tested before the key is recorded, so that a reply for another operation cannot leave its
    // key on this one.
    if (parsed.operation_id != op->operation_id) {
        return fail(invalid_response());
    }
    // Recording comes before the remaining checks on purpose: if one of them fails, begin retires
    // the operation, and the retire needs the key to release the reservation.
    QB_TRY(record_system_key(*op, parsed));
    // The deadline is compared as text with the one that was sent, so a full reservation must
    // repeat it in the same plain decimal spelling.
    if (reservation->version != 2 || reservation->document != op->document
        || reservation->deadline != std::to_string(op->system_deadline)
        || !export_operation_is_current(broker, *op)) {
        return fail(invalid_response());
    }
    return {};
}

// A mode 1 report, checked as far as it differs, then read as a mode 0 report.
ExportResult<ExportStatusReport> convert_csv_report(const ExportBroker& broker,
                                                    const ExportOperationRef& op,
                                                    const CsvStatusReport& report) {
    if (report.version != 2) {
        return fail(invalid_response());
    }
    // An InvalidRequest from the key check goes out unchanged; other key errors count as a bad
    // response.
    if (auto key = check_reported_key(*op, report.key.operation_id, report.key.generation); !key) {
        return fail(key.error().code == ExportCode::InvalidRequest ? key.error()
                                                                   : invalid_response());
    }
    if (!export_operation_is_current(*broker, *op)) {
        return fail(invalid_response());
    }
    {
        // The hold ends with this block, because check_export_status_report locks the same state
        // afterwards.
        auto locked = op->state.lock();
        if (!locked) {
            return fail(invalid_request());
        }
        ExportOperationState& s = **locked;
        if (is_final_phase(s.phase)) {
            return fail(invalid_response());
        }
        // Raised before the checks below, so that a report refused for another reason still leaves
        // its export claim on record.
        s.may_have_gone_out = s.may_have_gone_out || report.may_have_exported;
    }
    // Values above 10 are cut to 11 for the cast and then refused by the next test. A phase of 200
    // becomes 11 and fails on report.phase > 10.
    const auto phase = static_cast<ExportPhase>(std::min<std::uint8_t>(report.phase, 11));
    if (report.phase > 10 || phase == ExportPhase::SystemReportedExported
        || (phase == ExportPhase::SystemReportedCancelled && report.descriptor)
        || (report.descriptor && report.descriptor->mime_type != "text/csv")) {
        return fail(invalid_response());
    }
    ExportStatusReport converted;
    converted.version = 2;
    converted.key = report.key;
    // Without a title the document stays empty, which the later check accepts only for a bare
    // Unknown report that admits a possible export.
    if (report.csv_title) {
        converted.document = ExportDocument{ExportFormat::Csv, *report.csv_title};
        if (*report.csv_title > 2) {
            return fail(invalid_response());
        }
    }
    converted.phase = report.phase;
    converted.ticket = report.ticket;
    // The descriptor becomes CSV metadata, so that its name, length and digest meet the same
    // comparison as in mode 0.
    if (report.descriptor) {
        converted.metadata =
            ExportMetadata{ExportFormat::Csv, report.descriptor->name,
                           report.descriptor->byte_length, report.descriptor->sha256, 0};
    }
    converted.may_have_exported = report.may_have_exported;
    return converted;
}

bool is_csv_metadata_form(const ExportMetadata& metadata) {
    return metadata.kind == ExportFormat::Csv;
}

}  // namespace

// Decides whether a report may change the operation. The checks run first and the phase, ticket
// and metadata are written only after the last of them, so a refused report leaves those three
// untouched. The exception is the export flag, which can be raised on a refusal. The state stays
// locked from the phase tests to the commit, so another holder cannot change it in between.
ExportResult<void> check_export_status_report(const ExportBroker& broker,
                                              const ExportOperationRef& op,
                                              const ExportStatusReport& report) {
    if (report.version != 2 || report.phase > 10) {
        return fail(invalid_response());
    }
    QB_TRY(check_reported_key(*op, report.key.operation_id, report.key.generation));
    if (!export_operation_is_current(*broker, *op)) {
        return fail(invalid_response());
    }
    const auto phase = static_cast<ExportPhase>(report.phase);
    // In mode 1 a cancelled report must come without metadata, so this case is excused from the
    // two tests below that demand it.
    const bool s_rule = broker->mode == 1 && phase == ExportPhase::SystemReportedCancelled;
    std::optional<std::string> ticket;
    if (report.ticket) {
        // The ticket is brought to its canonical spelling, so that the comparison with the stored
        // one depends on its value and not on how it was written.
        const auto bytes = parse_export_family_id(*report.ticket);
        if (!bytes) {
            return fail(invalid_response());
        }
        ticket = canonical_uuid(*bytes);
    }
    auto locked = op->state.lock();
    if (!locked) {
        return fail(invalid_request());
    }
    ExportOperationState& s = **locked;
    // A final phase stays as it is; a report that arrives after a cancel or an expiry cannot
    // revive the operation.
    if (is_final_phase(s.phase)) {
        return fail(invalid_response());
    }
    // Unknown means that an export cannot be ruled out, so a report that denies one contradicts
    // itself.
    if (phase == ExportPhase::Unknown && !report.may_have_exported) {
        return fail(invalid_response());
    }
    // Nothing was presented, so the claim does not fit and the report is refused. The flag is kept
    // all the same, and the caller's error then carries it.
    if (report.may_have_exported && !s.presented) {
        s.may_have_gone_out = true;
        return fail(invalid_response());
    }
    // Each of these two phases belongs to one side: SystemReportedExported is refused in mode 1,
    // and DescriptorVerified is refused outside it.
    if ((broker->mode == 1 && phase == ExportPhase::SystemReportedExported)
        || (broker->mode != 1 && phase == ExportPhase::DescriptorVerified)) {
        return fail(invalid_response());
    }
    if (s_rule && report.metadata) {
        return fail(invalid_response());
    }
    bool verified = false;
    // A report may leave out the document only when it says nothing beyond Unknown with a possible
    // export.
    if (!report.document) {
        if (phase != ExportPhase::Unknown || !report.may_have_exported || report.metadata
            || report.ticket) {
            return fail(invalid_response());
        }
    } else {
        if (*report.document != op->document) {
            return fail(invalid_response());
        }
        if (const auto& metadata = report.metadata) {
            const bool form_fits = op->document.format == ExportFormat::Pdf
                                       ? metadata->kind == ExportFormat::Pdf
                                             && metadata->page_count >= 1
                                             && metadata->page_count <= 1000
                                       : is_csv_metadata_form(*metadata);
            // The metadata must describe the content that prepare recorded: same length, same
            // digest, and the name derived from the document. Once metadata is stored, a later
            // report may not change it.
            if (metadata->name != export_document_name(op->document) || metadata->byte_length < 1
                || metadata->byte_length > k_export_max_bytes || !form_fits || !s.prepared
                || s.prepared->byte_length != metadata->byte_length
                || s.prepared->sha256 != metadata->sha256
                || (s.metadata && *s.metadata != *metadata)) {
                return fail(invalid_response());
            }
            verified = true;
        }
    }
    // Once metadata is known, a report that leaves it out is refused, apart from Unknown and the
    // mode 1 cancellation.
    if (!verified && s.metadata && phase != ExportPhase::Unknown && !s_rule) {
        return fail(invalid_response());
    }
    const auto p = static_cast<std::uint8_t>(phase);
    // Phases 2 to 6 need metadata that passed the comparison above. In mode 0, a report of phase 4
    // without metadata ends here.
    if (p >= 2 && p <= 6 && !verified && !s_rule) {
        return fail(invalid_response());
    }
    // A ticket and the Prepared phase go together: a ticket in another phase is refused, and so is
    // Prepared without one.
    if (ticket.has_value() != (phase == ExportPhase::Prepared)) {
        return fail(invalid_response());
    }
    bool keep_phase = false;
    if (phase == ExportPhase::Prepared) {
        // While a ticket is stored, a repeated Prepared report must show the same one. Present
        // clears it, and from then on this test no longer applies.
        if (s.ticket && ticket != s.ticket) {
            return fail(invalid_response());
        }
        // After present, a Prepared report is merely behind. It is accepted, but the phase and the
        // ticket stay as they are, so that a spent ticket does not come back.
        keep_phase = s.presented;
    } else if (p <= 1) {
        // Phases 0 and 1 come before any content is confirmed, so metadata or an export claim does
        // not fit them.
        if (verified || report.may_have_exported) {
            return fail(invalid_response());
        }
    } else if (p <= 6) {
        // The other phases up to 6 need a present on this side and an export claim in the report.
        if (!report.may_have_exported || !s.presented) {
            return fail(invalid_response());
        }
    }
    // Phases may not run backwards, but the bound stops at 4. With phase 3 stored, a report of 2
    // is refused; with 6 stored, the bound is 4, so 4 and 5 pass and 3 does not.
    if (!keep_phase && p < std::min<std::uint8_t>(static_cast<std::uint8_t>(s.phase), 4)) {
        return fail(invalid_response());
    }
    // Tested again in the hold that commits, since the deadline may have passed during the checks.
    // Here the answer is Expired, not a bad response.
    if (!export_operation_is_current(*broker, *op)) {
        return fail(export_error(ExportCode::Expired));
    }
    // The flag is joined with the old value, so a later report that denies an export cannot take
    // it back. It is set first because reported_phase depends on it.
    s.may_have_gone_out = s.may_have_gone_out || report.may_have_exported;
    if (!keep_phase) {
        s.phase = reported_phase(phase, s.may_have_gone_out);
        s.ticket = ticket;
    }
    // Stored metadata goes with the document when the report names none. A mode 1 Unknown or
    // cancelled report drops the metadata but leaves the document visible. Otherwise metadata is
    // replaced only by a report that brings some.
    if (!report.document) {
        s.document_visible = false;
        s.metadata.reset();
    } else if (broker->mode == 1
               && (phase == ExportPhase::Unknown
                   || phase == ExportPhase::SystemReportedCancelled)) {
        s.metadata.reset();
    } else if (report.metadata) {
        s.metadata = report.metadata;
    }
    // A final phase ends the operation here as well: the ticket is dropped, the operation is
    // marked inactive and its cancel signal is sent.
    if (is_final_phase(s.phase)) {
        s.ticket.reset();
        op->active.store(false);
        op->cancel_sender->send_cancel();
    }
    return {};
}

ExportResult<OrderedJson> native_export_capabilities(const webhost::Window& window,
                                                     const NativeExportBroker& state) {
    QB_TRY(ensure_export_main_window(window));
    const ExportBroker& broker = state.shared();
    OrderedJson capabilities = OrderedJson::object();
    capabilities["version"] = 2;
    capabilities["platform"] = "windows";
    // These three are constants and do not follow the broker's gate; only the list of formats
    // depends on its mode.
    capabilities["implemented"] = false;
    capabilities["supported"] = false;
    capabilities["hardwareValidated"] = false;
    capabilities["formats"] =
        broker->mode == 1 ? OrderedJson::array({"csv"}) : OrderedJson::array({"pdf", "csv"});
    capabilities["maxBytes"] = k_export_max_bytes;
    capabilities["ttlMs"] = k_export_ttl_ms;
    return capabilities;
}

// Creates the operation, asks whether the system side is available, then reserves there and
// returns a receipt with the key that later commands must send. The strings and the document are
// taken by value because the coroutine outlives its call expression, while window and state are
// references that must stay valid until it ends.
asio::awaitable<ExportResult<OrderedJson>> native_export_begin(const webhost::Window& window,
                                                               const NativeExportBroker& state,
                                                               std::uint8_t version,
                                                               std::string operation_id,
                                                               ExportDocument document) {
    const ExportBroker& broker = state.shared();
    if (auto checked = ensure_export_main_window(window); !checked) {
        co_return fail(checked.error());
    }
    if (version != 2) {
        co_return fail(invalid_request());
    }
    // Mode 0 takes both formats and mode 1 only CSV; other modes are unsupported.
    const bool allowed =
        broker->mode == 0 || (broker->mode == 1 && document.format == ExportFormat::Csv);
    if (!allowed) {
        co_return fail(export_error(ExportCode::Unsupported));
    }
    if (auto checked = ensure_export_enabled(*broker); !checked) {
        co_return fail(checked.error());
    }
    auto id = check_export_id(operation_id);
    if (!id) {
        co_return fail(id.error());
    }
    auto begun = begin_export_operation(broker, *id, document, ExportFamily::Export);
    if (!begun) {
        co_return fail(begun.error());
    }
    const ExportOperationRef op = std::move(begun).value();
    // The lease covers the early returns and the awaits below. It is released once the reservation
    // has been checked, which leaves the operation to the later commands.
    ExportLease lease(broker, op);
    if (auto checked = ensure_export_enabled(*broker); !checked) {
        co_return fail(checked.error());
    }
    if (auto ready = co_await query_export_availability(broker, op); !ready) {
        co_return fail(ready.error());
    }
    // The availability query may have suspended for a while, so the deadline or a cancel may have
    // come before the reservation is sent.
    if (!export_operation_is_current(*broker, *op)) {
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
    if (auto checked = check_export_reservation(*broker, op, *reply); !checked) {
        // The check may already have recorded the key, so the retire can release a reservation
        // that was refused for its version, document or deadline.
        retire_export_operation(broker, op, ExportPhase::Failed);
        co_return fail(checked.error());
    }
    // Read once, so that the value tested for zero is also the one in the receipt.
    const std::uint64_t remaining = remaining_ms(*broker, *op);
    if (remaining == 0) {
        retire_export_operation(broker, op, ExportPhase::Failed);
        co_return fail(export_error(ExportCode::Expired));
    }
    lease.release();
    auto key = recorded_system_key(*op);
    if (!key) {
        co_return fail(key.error());
    }
    OrderedJson receipt = OrderedJson::object();
    receipt["version"] = 2;
    // Both ids come from the recorded key in canonical spelling, not from the caller's text.
    receipt["operationId"] = canonical_uuid(key->operation_id);
    receipt["generation"] = canonical_uuid(key->generation);
    receipt["document"] = to_json(document);
    receipt["remainingMs"] = remaining;
    co_return receipt;
}

namespace {

// The checks every command after begin runs first: window, version, (gate), key; then the
// operation's claim, which the command holds to its end.
ExportResult<ExportClaim> start_keyed(const webhost::Window& window, ExportBrokerShared& broker,
                                      std::uint8_t version, const std::string& operation_id,
                                      const std::string& generation, bool gated) {
    QB_TRY(ensure_export_main_window(window));
    QB_TRY(check_export_version(broker, version, operation_id, generation));
    // Status passes false, so an operation can still be looked at while exports are disabled.
    if (gated) {
        QB_TRY(ensure_export_enabled(broker));
    }
    QB_TRY_ASSIGN(const ExportOperationRef op,
                  check_export_key(broker, operation_id, generation, ExportFamily::Export));
    // One command at a time may hold the claim. A second one gets Busy, with the operation's
    // export flag attached.
    auto claim = ExportClaim::take(op);
    if (!claim) {
        return fail(flagged(*op, ExportCode::Busy));
    }
    return std::move(*claim);
}

// Not current any more: retired as expired, and expired goes out.
ExportError expired_now(const ExportBroker& broker, const ExportOperationRef& op) {
    retire_export_operation(broker, op, ExportPhase::Expired);
    return flagged(*op, ExportCode::Expired);
}

}  // namespace

// Checks the content, commits its length and digest, then sends it to the system side. The content
// is only a view, so its text must stay valid until the coroutine has copied it into the request.
asio::awaitable<ExportResult<OrderedJson>> native_export_prepare(
    const webhost::Window& window, const NativeExportBroker& state, std::uint8_t version,
    std::string operation_id, std::string generation, std::string_view content_base64) {
    const ExportBroker& broker = state.shared();
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, *broker, version, operation_id, generation, true));
    const ExportOperationRef& op = claim.op();
    if (!export_operation_is_current(*broker, *op)) {
        co_return fail(expired_now(broker, op));
    }
    {
        // This early test spares the decoding and hashing of a large document when the phase is
        // already wrong.
        auto locked = op->state.lock();
        if (!locked || (*locked)->phase != ExportPhase::Reserved) {
            co_return fail(with_may_have_exported(*op, invalid_request()));
        }
    }
    // No lock is held while a large document is checked.
    auto content = check_export_content(content_base64, op->document.format);
    if (!content) {
        co_return fail(content.error());
    }
    // Tested before the phase moves on: the operation stays Reserved, so the caller can try
    // prepare again after Busy.
    if (broker->slots->is_set(NativeCallSlots::Slot::Exchange)) {
        co_return fail(flagged(*op, ExportCode::Busy));
    }
    {
        // The phase and the currency are tested again in the hold that commits, so that a cancel
        // or the deadline cannot be overwritten.
        auto locked = op->state.lock();
        if (!locked || (*locked)->phase != ExportPhase::Reserved) {
            co_return fail(with_may_have_exported(*op, invalid_request()));
        }
        if (!export_operation_is_current(*broker, *op)) {
            // The hold is let go first, so that the retire does not run under it.
            locked.reset();
            co_return fail(expired_now(broker, op));
        }
        (*locked)->prepared = std::move(content).value();
        (*locked)->phase = ExportPhase::Preparing;
    }
    auto key = recorded_system_key(*op);
    if (!key) {
        co_return fail(key.error());
    }
    // The text is copied once into shared storage, so copies of the request share it instead of
    // duplicating a large document.
    ExportRequest prepare =
        ExportPrepareRequest{std::make_shared<const std::string>(content_base64), key_texts(*key)};
    auto reply = co_await export_exchange(broker, op, std::move(prepare));
    if (!reply) {
        // The phase has left Reserved, so prepare cannot simply be repeated; the failure goes
        // through the retire helper instead.
        co_return fail(retire_after_wait_failure(broker, op, reply.error()));
    }
    // The reply must be a preparation for this key in phase 1. Another reply form gives a null
    // pointer and counts as a bad response.
    const auto* preparation = std::get_if<ExportPreparation>(&*reply);
    if (preparation == nullptr || preparation->version != 2
        || !check_reported_key(*op, preparation->key.operation_id, preparation->key.generation)
        || preparation->phase != 1) {
        co_return fail(retire_after_wait_failure(broker, op, invalid_response()));
    }
    co_return status_receipt_for(*broker, *op);
}

// Asks the system side for a report and applies it, then answers from the operation's own state.
// An operation that is no longer current, or a closed gate, skips the exchange and still gets a
// receipt, not an error.
asio::awaitable<ExportResult<OrderedJson>> native_export_status(const webhost::Window& window,
                                                                const NativeExportBroker& state,
                                                                std::uint8_t version,
                                                                std::string operation_id,
                                                                std::string generation) {
    const ExportBroker& broker = state.shared();
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, *broker, version, operation_id, generation, false));
    const ExportOperationRef& op = claim.op();
    if (!export_operation_is_current(*broker, *op)) {
        // An operation that was already retired keeps the phase it ended with; only one still
        // active is marked as expired.
        if (op->active.load()) {
            retire_export_operation(broker, op, ExportPhase::Expired);
        }
    } else if (broker->export_enabled) {
        auto key = recorded_system_key(*op);
        if (!key) {
            co_return fail(key.error());
        }
        ExportRequest request = ExportStatusRequest{key_texts(*key)};
        auto reply = co_await export_exchange(broker, op, std::move(request));
        if (!reply) {
            co_return fail(retire_after_wait_failure(broker, op, reply.error()));
        }
        // Starts as a failure, so a reply whose form does not match the broker's mode is refused
        // without a branch of its own.
        ExportResult<void> applied = fail(invalid_response());
        if (const auto* full = std::get_if<ExportStatusReport>(&*reply);
            full && broker->mode == 0) {
            applied = check_export_status_report(broker, op, *full);
        } else if (const auto* csv = std::get_if<CsvStatusReport>(&*reply);
                   csv && broker->mode == 1) {
            auto converted = convert_csv_report(broker, op, *csv);
            applied = converted ? check_export_status_report(broker, op, *converted)
                                : ExportResult<void>(fail(converted.error()));
        }
        if (!applied) {
            // Busy leaves the operation alive for another status call. Other refusals retire it as
            // failed.
            if (applied.error().code != ExportCode::Busy) {
                retire_export_operation(broker, op, ExportPhase::Failed);
            }
            co_return fail(with_may_have_exported(*op, applied.error()));
        }
    }
    co_return status_receipt_for(*broker, *op);
}

// Spends the ticket and asks the system side to present the export. The state changes before the
// request goes out, so a ticket works once, even if the exchange fails afterwards.
asio::awaitable<ExportResult<OrderedJson>> native_export_present(
    const webhost::Window& window, const NativeExportBroker& state, std::uint8_t version,
    std::string operation_id, std::string generation, std::string ticket_text) {
    const ExportBroker& broker = state.shared();
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, *broker, version, operation_id, generation, true));
    const ExportOperationRef& op = claim.op();
    const auto ticket_bytes = parse_export_family_id(ticket_text);
    if (!ticket_bytes) {
        co_return fail(flagged(*op, ExportCode::InvalidRequest));
    }
    // The stored ticket is canonical too, so a different spelling of the same id still matches.
    const std::string ticket = canonical_uuid(*ticket_bytes);
    if (!export_operation_is_current(*broker, *op)) {
        co_return fail(expired_now(broker, op));
    }
    if (broker->slots->is_set(NativeCallSlots::Slot::Exchange)) {
        co_return fail(flagged(*op, ExportCode::Busy));
    }
    {
        auto locked = op->state.lock();
        if (!locked) {
            // The state cannot be read, so a possible export cannot be ruled out and the error
            // says so.
            co_return fail(invalid_request(true));
        }
        ExportOperationState& s = **locked;
        // A ticket already spent fails all three tests, because the first present moved the phase,
        // set presented and cleared the stored ticket.
        if (s.phase != ExportPhase::Prepared || s.presented || s.ticket != ticket) {
            co_return fail(invalid_request(s.may_have_gone_out));
        }
        if (!export_operation_is_current(*broker, *op)) {
            locked.reset();
            co_return fail(expired_now(broker, op));
        }
        // Set together in one hold and ahead of the exchange. A late or lost reply then finds the
        // export flag raised, and status accepts export claims only after presented is set.
        s.presented = true;
        s.may_have_gone_out = true;
        s.ticket.reset();
        s.phase = ExportPhase::Presenting;
    }
    auto key = recorded_system_key(*op);
    if (!key) {
        co_return fail(key.error());
    }
    ExportRequest present = ExportPresentRequest{ticket, key_texts(*key)};
    auto reply = co_await export_exchange(broker, op, std::move(present));
    ExportResult<void> accepted;
    if (!reply) {
        accepted = fail(reply.error());
    } else {
        // A well-formed reply that does not accept the presentation is handled like a malformed
        // one.
        const auto* presentation = std::get_if<ExportPresentation>(&*reply);
        if (presentation == nullptr || presentation->version != 2
            || !check_reported_key(*op, presentation->key.operation_id,
                                   presentation->key.generation)
            || !presentation->accepted) {
            accepted = fail(invalid_response());
        }
    }
    if (!accepted) {
        // The ticket was handed over: something may already have gone out.
        retire_export_operation(broker, op, ExportPhase::Unknown);
        co_return fail(with_may_have_exported(*op, accepted.error()));
    }
    co_return status_receipt_for(*broker, *op);
}

// Retires the operation without taking its claim, so it also works while another command is
// waiting on an exchange.
ExportResult<OrderedJson> native_export_cancel(const webhost::Window& window,
                                               const NativeExportBroker& state,
                                               std::uint8_t version,
                                               const std::string& operation_id,
                                               const std::string& generation) {
    const ExportBroker& broker = state.shared();
    QB_TRY(ensure_export_main_window(window));
    QB_TRY(check_export_version(*broker, version, operation_id, generation));
    // Both ids are parsed before the lookup, so malformed text gives an error, while well-formed
    // ids that match no operation get the receipt below.
    QB_TRY_ASSIGN(const UuidBytes id, check_export_id(operation_id));
    QB_TRY_ASSIGN(const UuidBytes gen, check_export_id(generation));
    if (auto found = check_export_key(*broker, operation_id, generation, ExportFamily::Export)) {
        retire_export_operation(broker, *found, ExportPhase::Cancelled);
        return status_receipt_for(*broker, **found);
    }
    // Nothing is known about this key, so the receipt claims no success: the phase is unknown and
    // an export is reported as possible.
    OrderedJson receipt = OrderedJson::object();
    receipt["version"] = 2;
    receipt["operationId"] = canonical_uuid(id);
    receipt["generation"] = canonical_uuid(gen);
    receipt["document"] = nullptr;
    receipt["phase"] = "unknown";
    receipt["ticket"] = nullptr;
    receipt["metadata"] = nullptr;
    receipt["mayHaveExported"] = true;
    receipt["remainingMs"] = 0;
    return receipt;
}

}  // namespace qb::core
