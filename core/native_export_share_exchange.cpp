/*
 * Carries out one share command at a time against the system side and folds the answers into the
 * operation's state. run_share_exchange sends the request together with a commit step; the system
 * side runs that step, which moves the state under the operation's lock. A reply first passes the
 * bounded reader, then leaves its key and its sharing flag in the operation, and only then is
 * handed to the caller. The check functions and apply_share_status_report compare such a reply
 * with the recorded key, so a reservation must have been recorded before they can succeed. Once
 * something may have been shared, that fact is never taken back here.
 */
#include "core/native_export_share_exchange.hpp"

#include "core/bounded_json.hpp"
#include "core/native_export_exchange.hpp"

namespace qb::core {
namespace {

using webhost::Json;

// Far more than any reply within the bounds can take, yet a bound on what is parsed at all.
constexpr JsonTextLimits k_reply_text_limits{std::size_t{64} * 1024, 16};

ExportError invalid_response() {
    return export_error(ExportCode::InvalidResponse);
}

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

// The type tests come before the comparisons, so a version sent as the text "1" is refused just
// like a missing one.
bool is_share_version_and_family(const Json& reply) {
    if (!reply.is_object()) {
        return false;
    }
    const auto version = reply.find("version");
    const auto family = reply.find("family");
    return version != reply.end() && version->is_number_unsigned() && *version == 1
           && family != reply.end() && family->is_string() && *family == "share";
}

// Runs for an outcome that no waiter takes any more. The weak references mean that a late outcome
// finds nothing to do once the broker or the operation is gone. An error or an unreadable text
// records nothing, yet the operation is still retired.
void late_share_reply(const std::weak_ptr<ExportBrokerShared>& weak_broker,
                      const std::weak_ptr<ExportOperation>& weak_op, ShareCallOutcome outcome) {
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (!broker || !op) {
        return;
    }
    if (const auto* text = std::get_if<std::string>(&outcome)) {
        if (auto reply = read_share_reply(*text)) {
            // The key goes first because record_may_have_shared ignores a reply whose key differs
            // from the recorded one. The kind passed is Reserve whatever was asked, so the reply's
            // own version, family and operation id decide whether its key counts.
            record_reservation_key(*op, ShareCommit::Kind::Reserve, *reply);
            record_may_have_shared(*op, *reply);
        }
    }
    retire_export_operation(broker, op, ExportPhase::Cancelled);
}

}  // namespace

ExportResult<void> check_share_current(ExportBrokerShared& broker, const ExportOperation& op) {
    if (op.family != ExportFamily::Share || !export_operation_is_current(broker, op)) {
        return fail(export_error(ExportCode::Expired));
    }
    return {};
}

std::optional<Json> read_share_reply(std::string_view text) {
    auto value = read_json_text(text, k_reply_text_limits);
    if (!value || !share_reply_within_bounds(*value) || !value->is_object()) {
        return std::nullopt;
    }
    return value;
}

// Only prepare and present change state; for the other kinds the currency check is the whole step.
// A refusal leaves both the state and the committed flag untouched, which lets run_share_exchange
// tell a refused step from one that took effect.
ExportResult<void> commit_share_step(const ExportBroker& broker, const ExportOperationRef& op,
                                     const ShareCommit& commit, std::atomic<bool>& committed) {
    QB_TRY(check_share_current(*broker, *op));
    if (commit.kind != ShareCommit::Kind::Prepare && commit.kind != ShareCommit::Kind::Present) {
        return {};
    }
    // The step does not wait for the lock: a held one is answered with Busy, and one that is
    // refused for another reason counts as an invalid response.
    auto locked = op->state.try_lock();
    if (const auto* refusal =
            std::get_if<PoisonableMutex<ExportOperationState>::Refusal>(&locked)) {
        return fail(export_error(*refusal == PoisonableMutex<ExportOperationState>::Refusal::Held
                                     ? ExportCode::Busy
                                     : ExportCode::InvalidResponse));
    }
    ExportOperationState& s = *std::get<0>(locked);
    // Tested again under the lock, since the operation may have been retired or run out of time
    // after the first check. The deadline itself is already too late: with a deadline of 5000, a
    // clock at 5000 gives Expired.
    if (!op->active.load() || broker->clock->now() >= op->local_deadline) {
        return fail(export_error(ExportCode::Expired));
    }
    if (commit.kind == ShareCommit::Kind::Prepare) {
        // Prepare is accepted once, from Reserved. A second one finds Preparing and gets Busy, so
        // the stored content that later metadata is measured against cannot be swapped.
        if (s.phase != ExportPhase::Reserved || s.presented) {
            return fail(export_error(ExportCode::Busy));
        }
        s.prepared = commit.content;
        s.phase = ExportPhase::Preparing;
    } else {
        // Present needs the ticket that the Prepared status delivered. With ticket A stored, a
        // commit that carries B gets Busy and A stays usable.
        if (s.phase != ExportPhase::Prepared || s.presented || s.ticket != commit.ticket) {
            return fail(export_error(ExportCode::Busy));
        }
        // The claim is written before the system side acts. From here on reported_phase turns a
        // cancelled, expired or failed end into Unknown, and a second present fails because the
        // flag is set and the ticket is gone.
        s.presented = true;
        s.may_have_gone_out = true;
        s.ticket.reset();
        s.phase = ExportPhase::Presenting;
    }
    committed.store(true);
    return {};
}

// Takes the key from a reservation's reply only, and only if it names this very operation.
// Anything else is passed over silently; the missing key then shows up in check_reservation, which
// needs a recorded one.
void record_reservation_key(ExportOperation& op, ShareCommit::Kind kind, const Json& reply) {
    if (kind != ShareCommit::Kind::Reserve || op.family != ExportFamily::Share
        || !is_share_version_and_family(reply)) {
        return;
    }
    const auto key = reply_key(reply);
    if (!key || key->operation_id != op.operation_id) {
        return;
    }
    // Only the first matching reservation is recorded; an unusable lock records nothing.
    static_cast<void>(record_system_key(op, *key));
}

// Only a boolean true has an effect; a missing or false flag never clears what was noted earlier.
// The reply's key must equal the recorded one, both operation id and generation, so a reply about
// another reservation cannot mark this operation.
void record_may_have_shared(ExportOperation& op, const Json& reply) {
    if (op.family != ExportFamily::Share || !reply.is_object()) {
        return;
    }
    const auto flag = reply.find("mayHaveShared");
    if (flag == reply.end() || !flag->is_boolean() || !flag->get<bool>()) {
        return;
    }
    const auto key = reply_key(reply);
    const auto recorded = recorded_system_key(op);
    if (!key || !recorded || *key != *recorded) {
        return;
    }
    // This also corrects an operation that has already ended: Cancelled (7) becomes Unknown (10),
    // while an open phase such as Presenting (3) stays and just loses its ticket. A lock that
    // cannot be had leaves everything as it was.
    if (auto state = op.state.lock()) {
        ExportOperationState& s = **state;
        s.may_have_gone_out = true;
        s.ticket.reset();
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

// Tests currency, opens the channel, sends the request with its commit step and waits up to the
// exchange limit. What the caller gets back is bounded and recorded but not yet checked for its
// kind; that is left to check_reservation and its siblings.
asio::awaitable<ExportResult<Json>> run_share_exchange(const ExportBroker& broker,
                                                       const ExportOperationRef& op,
                                                       ExportRequest request, ShareCommit commit) {
    if (auto current = check_share_current(*broker, *op); !current) {
        co_return fail(retire_after_wait_failure(broker, op, current.error()));
    }
    auto channel = system_channel(*broker);
    if (!channel) {
        co_return fail(channel.error());
    }
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    // Shared rather than local, because the step may still run after this coroutine has stopped
    // waiting and must have a valid flag to set.
    auto committed = std::make_shared<std::atomic<bool>>(false);
    // The step and the fallback can outlast the wait, so neither keeps the broker or the operation
    // alive. If one is gone, the step refuses with Expired.
    const std::weak_ptr<ExportBrokerShared> weak_broker = broker;
    const std::weak_ptr<ExportOperation> weak_op = op;
    const ShareCommit::Kind kind = commit.kind;
    ShareCommitStep step = [weak_broker, weak_op, commit = std::move(commit),
                            committed]() -> ExportResult<void> {
        auto owner = weak_broker.lock();
        auto live = weak_op.lock();
        if (!owner || !live) {
            return fail(export_error(ExportCode::Expired));
        }
        return commit_share_step(owner, live, commit, *committed);
    };
    auto factory = export_call_factory<ShareCallOutcome>(
        [system, request = std::move(request), step = std::move(step)] {
            return system->start_share(request, step);
        });
    Delivery<ShareCallOutcome>::Fallback fallback = [weak_broker,
                                                     weak_op](ShareCallOutcome outcome) {
        late_share_reply(weak_broker, weak_op, std::move(outcome));
    };
    auto result = co_await run_export_call<ShareCallOutcome>(
        broker, op, k_export_exchange_limit, std::move(factory), std::move(fallback));
    ExportError error = invalid_response();
    if (const auto* failure = std::get_if<WaitFailure>(&result)) {
        error = export_error_for_wait_failure(*failure);
    } else if (const auto* given = std::get_if<ExportError>(&std::get<ShareCallOutcome>(result))) {
        error = *given;
    } else {
        auto reply = read_share_reply(std::get<std::string>(std::get<ShareCallOutcome>(result)));
        if (!reply) {
            co_return fail(retire_after_wait_failure(broker, op, invalid_response()));
        }
        // Recording comes before the currency check on purpose: a reply that arrives just after
        // the operation expired must still leave its key and any sharing flag behind, or a
        // possible share would go unnoticed.
        record_reservation_key(*op, kind, *reply);
        record_may_have_shared(*op, *reply);
        if (auto current = check_share_current(*broker, *op); !current) {
            co_return fail(retire_after_wait_failure(broker, op, current.error()));
        }
        co_return std::move(*reply);
    }
    // Busy alone can come from the step's own refusal, with the state unchanged. If the step had
    // already committed, the operation stands in Preparing or Presenting for a request that was
    // turned down, so it is ended as Failed.
    if (error.code == ExportCode::Busy && committed->load()) {
        retire_export_operation(broker, op, ExportPhase::Failed);
    }
    co_return fail(retire_after_wait_failure(broker, op, error));
}

// Must follow record_reservation_key, as the key is compared with the recorded one. The deadline
// is compared as decimal text: a system deadline of 5000 matches "5000" but not "05000".
ExportResult<void> check_reservation(ExportOperation& op, const Json& reply) {
    auto reservation = read_reservation(reply);
    if (!reservation) {
        return fail(invalid_response());
    }
    if (reservation->version != 1) {
        return fail(invalid_response());
    }
    auto key = parse_system_key(reservation->key.operation_id, reservation->key.generation);
    if (!key) {
        return fail(invalid_response());
    }
    QB_TRY_ASSIGN(const SystemKey recorded, recorded_system_key(op));
    if (*key != recorded || reservation->document != op.document
        || reservation->deadline_monotonic_nanoseconds != std::to_string(op.system_deadline)) {
        return fail(invalid_response());
    }
    return {};
}

// The reply only acknowledges that preparing has begun, so any phase but Preparing is refused, as
// is a claim that something was shared before a present.
ExportResult<void> check_preparation(ExportOperation& op, const Json& reply) {
    auto preparation = read_preparation(reply);
    if (!preparation || preparation->version != 1) {
        return fail(invalid_response());
    }
    QB_TRY(check_reported_key(op, preparation->key.operation_id, preparation->key.generation));
    if (preparation->phase != ExportPhase::Preparing || preparation->may_have_shared) {
        return fail(invalid_response());
    }
    return {};
}

// An accepted presentation must also admit that something may have been shared; either flag
// without the other is refused.
ExportResult<void> check_presentation(ExportOperation& op, const Json& reply) {
    auto presentation = read_presentation(reply);
    if (!presentation || presentation->version != 1) {
        return fail(invalid_response());
    }
    QB_TRY(check_reported_key(op, presentation->key.operation_id, presentation->key.generation));
    if (!presentation->accepted || !presentation->may_have_shared) {
        return fail(invalid_response());
    }
    return {};
}

namespace {

// The rules of a status report under the operation's lock; false refuses it.
bool share_report_fits(const ExportOperation& op, const ExportOperationState& s,
                       const ShareWireStatus& report) {
    const ExportPhase p = report.phase;
    // The first final phase stands; no later status report can replace it.
    if (is_final_phase(s.phase)) {
        return false;
    }
    // Unknown is reserved for the case where something may have gone out, and that in turn
    // requires an earlier present.
    if (p == ExportPhase::Unknown && !report.may_have_shared) {
        return false;
    }
    if (report.may_have_shared && !s.presented) {
        return false;
    }
    // A report may leave the document out only as a bare Unknown that admits possible sharing,
    // with neither metadata nor ticket.
    if (!report.document) {
        if (p != ExportPhase::Unknown || !report.may_have_shared || report.metadata
            || report.ticket) {
            return false;
        }
    } else {
        if (*report.document != op.document) {
            return false;
        }
        // Metadata must describe exactly the content stored by prepare: same size, same digest,
        // the expected file name, and equal to any metadata accepted before. A PDF of 1000 pages
        // passes and one of 1001 does not; a CSV's page count is not looked at here.
        if (const auto& metadata = report.metadata) {
            const bool form_fits = op.document.format == ExportFormat::Pdf
                                       ? metadata->kind == ExportFormat::Pdf
                                             && metadata->page_count >= 1
                                             && metadata->page_count <= 1000
                                       : metadata->kind == ExportFormat::Csv;
            if (metadata->name != export_document_name(op.document) || metadata->byte_length < 1
                || metadata->byte_length > k_export_max_bytes || !form_fits || !s.prepared
                || metadata->byte_length != s.prepared->byte_length
                || metadata->sha256 != s.prepared->sha256
                || (s.metadata && *metadata != *s.metadata)) {
                return false;
            }
        }
    }
    // Once metadata is known, only Unknown may omit it. Prepared and Presenting need it even the
    // first time.
    if (!report.metadata) {
        if (s.metadata && p != ExportPhase::Unknown) {
            return false;
        }
        if (p == ExportPhase::Prepared || p == ExportPhase::Presenting) {
            return false;
        }
    }
    // A ticket comes with Prepared and with no other phase; both a missing and a surplus one are
    // refused.
    if (report.ticket.has_value() != (p == ExportPhase::Prepared)) {
        return false;
    }
    if (p == ExportPhase::Prepared) {
        if (s.ticket && report.ticket != s.ticket) {
            return false;
        }
    } else if (p == ExportPhase::Reserved || p == ExportPhase::Preparing) {
        if (report.metadata || report.may_have_shared) {
            return false;
        }
    } else if (p == ExportPhase::Presenting) {
        if (!s.presented || !report.may_have_shared) {
            return false;
        }
    }
    // Phases may repeat or advance but not go back: Preparing (1) after Prepared (2) is refused.
    // The one exception is a Prepared report that arrives after present has moved the state to
    // Presenting (3); it fits, and apply_share_status_report then leaves phase and ticket alone.
    const bool late_prepared = p == ExportPhase::Prepared && s.presented;
    return late_prepared || static_cast<std::uint8_t>(p) >= static_cast<std::uint8_t>(s.phase);
}

}  // namespace

// Validates the whole report before it writes anything, so a refused report leaves the state as it
// was.
ExportResult<void> apply_share_status_report(const ExportBroker& broker,
                                             const ExportOperationRef& op, const Json& reply) {
    auto read = read_share_wire_status(reply);
    if (!read || read->version != 1) {
        return fail(invalid_response());
    }
    ShareWireStatus report = std::move(read).value();
    QB_TRY(check_reported_key(*op, report.key.operation_id, report.key.generation));
    QB_TRY(check_share_current(*broker, *op));
    // Tickets are compared as text, so each is brought to one canonical spelling before it is
    // compared or stored.
    if (report.ticket) {
        const auto ticket = parse_export_family_id(*report.ticket);
        if (!ticket) {
            return fail(invalid_response());
        }
        report.ticket = canonical_uuid(*ticket);
    }
    bool final_now = false;
    {
        auto state = op->state.lock();
        if (!state) {
            return fail(invalid_response());
        }
        ExportOperationState& s = **state;
        if (!share_report_fits(*op, s, report)) {
            return fail(invalid_response());
        }
        if (!op->active.load() || broker->clock->now() >= op->local_deadline) {
            return fail(export_error(ExportCode::Expired));
        }
        // The flag only ever rises, and it is updated before the phase is worked out: a Cancelled
        // report without the flag still ends as Unknown if a present was claimed earlier.
        s.may_have_gone_out = s.may_have_gone_out || report.may_have_shared;
        if (!(report.phase == ExportPhase::Prepared && s.presented)) {
            s.phase = reported_phase(report.phase, s.may_have_gone_out);
            s.ticket = s.may_have_gone_out ? std::nullopt : report.ticket;
        }
        if (!report.document) {
            s.document_visible = false;
            s.metadata.reset();
        } else if (report.metadata) {
            s.metadata = report.metadata;
        }
        // Deactivated while the lock is held, so a commit step that gets the lock next sees the
        // end and refuses.
        if (is_final_phase(s.phase)) {
            s.ticket.reset();
            op->active.store(false);
            op->cancel_sender->send_cancel();
            final_now = true;
        }
    }
    // The retire is sent after the lock's scope has closed. A final report counts as success, so
    // the currency check below is skipped for an operation that this call has just made inactive.
    if (final_now) {
        send_system_retire(broker, op);
        return {};
    }
    return check_share_current(*broker, *op);
}

}  // namespace qb::core
