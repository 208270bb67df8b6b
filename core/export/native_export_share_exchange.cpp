/*
 * Carries one share request to the system side and checks what comes back. A request goes out with
 * a commit callback that moves the operation on only if it is still current; the reply is then
 * read, its key and may-have-shared flag are recorded, and the parsed record is handed to the
 * check for its form. Callbacks hold the broker and the operation weakly, so a call that outlives
 * its waiter keeps neither alive. A status reply is turned into the common report and judged by
 * accept_report.
 */
#include "core/export/native_export_share_exchange.hpp"

#include "core/export/native_export_exchange.hpp"
#include "core/export/native_export_report.hpp"
#include "core/export/native_export_share_reply.hpp"
#include "core/export/native_export_share_wire.hpp"

namespace qb::core {
namespace {

using webhost::Json;

ExportError invalid_response() {
    return export_error(ExportCode::InvalidResponse);
}

// A record of another family's version is refused even when its fields read well.
bool is_share_version(std::uint8_t version) {
    return version == version_number(RecordVersion::Share);
}

// Takes a reply that no longer has a waiter. What it says is recorded before the retire, so the
// ended operation still knows its key and whether something may have been shared; an error or
// unreadable text only leads to the retire.
void late_share_reply(const std::weak_ptr<NativeExportBroker>& weak_broker,
                      const std::weak_ptr<ExportOperation>& weak_op, ShareCallOutcome outcome) {
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (!broker || !op) {
        return;
    }
    if (const auto* text = std::get_if<std::string>(&outcome)) {
        if (auto reply = read_share_reply(*text)) {
            record_reservation_key(*op, *reply);
            record_may_have_shared(*op, *reply);
        }
    }
    broker->retire(op, ExportPhase::Cancelled);
}

}  // namespace

// An operation of the wrong family is reported as expired, the same as one that is no longer
// current.
ExportResult<void> check_share_current(NativeExportBroker& broker, const ExportOperation& op) {
    if (op.family != ExportFamily::Share || !broker.is_current(op)) {
        return fail(export_error(ExportCode::Expired));
    }
    return {};
}

// Runs when the channel calls the commit, not when the request is built, so the operation is
// checked again at that moment. The flag is set only after the broker took the step; a request
// without a step never sets it.
ExportResult<void> commit_share_step(NativeExportBroker& broker, const ExportOperationRef& op,
                                     const std::optional<ExportStep>& step,
                                     std::atomic<bool>& committed) {
    QB_TRY(check_share_current(broker, *op));
    if (!step) {
        return {};
    }
    QB_TRY(broker.commit(op, *step));
    committed.store(true);
    return {};
}

asio::awaitable<ExportResult<Json>> run_share_exchange(NativeExportBroker& broker,
                                                       const ExportOperationRef& op,
                                                       ExportRequest request,
                                                       std::optional<ExportStep> step) {
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(broker.retire_after_wait_failure(op, current.error()));
    }
    auto channel = broker.system_channel();
    if (!channel) {
        co_return fail(channel.error());
    }
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    // Shared with the commit callback, which may outlive this coroutine's frame.
    auto committed = std::make_shared<std::atomic<bool>>(false);
    const std::weak_ptr<NativeExportBroker> weak_broker = broker.weak_from_this();
    const std::weak_ptr<ExportOperation> weak_op = op;
    // Must be read before the request is moved into the factory below.
    const bool reserves = std::holds_alternative<ExportReserveRequest>(request);
    ShareCommitStep commit = [weak_broker, weak_op, step = std::move(step),
                              committed]() -> ExportResult<void> {
        // Both are held for the length of the commit. If either is gone, the commit fails as
        // expired and the step is not taken.
        auto owner = weak_broker.lock();
        auto live = weak_op.lock();
        if (!owner || !live) {
            return fail(export_error(ExportCode::Expired));
        }
        return commit_share_step(*owner, live, step, *committed);
    };
    auto factory = export_call_factory<ShareCallOutcome>(
        [system, request = std::move(request), commit = std::move(commit)] {
            return system->start_share(request, commit);
        });
    // Handles an outcome that arrives after the wait has been given up.
    Delivery<ShareCallOutcome>::Fallback fallback = [weak_broker,
                                                     weak_op](ShareCallOutcome outcome) {
        late_share_reply(weak_broker, weak_op, std::move(outcome));
    };
    auto result = co_await run_export_call<ShareCallOutcome>(
        broker, op, k_export_exchange_limit, std::move(factory), std::move(fallback));
    ExportError error = invalid_response();
    // The result is nested: either the wait itself failed, or the call ended with an error or with
    // the reply's text.
    if (const auto* failure = std::get_if<WaitFailure>(&result)) {
        error = export_error_for_wait_failure(*failure);
    } else if (const auto* given = std::get_if<ExportError>(&std::get<ShareCallOutcome>(result))) {
        error = *given;
    } else {
        auto reply = read_share_reply(std::get<std::string>(std::get<ShareCallOutcome>(result)));
        if (!reply) {
            co_return fail(broker.retire_after_wait_failure(op, invalid_response()));
        }
        // Only a reservation may bring the key; later replies are compared with the one recorded
        // here.
        if (reserves) {
            record_reservation_key(*op, *reply);
        }
        // Recorded before the check that the operation is current, so a reply that comes too late
        // to be accepted still leaves its warning behind.
        record_may_have_shared(*op, *reply);
        if (auto current = check_share_current(broker, *op); !current) {
            co_return fail(broker.retire_after_wait_failure(op, current.error()));
        }
        co_return std::move(*reply);
    }
    // Busy after the commit means the operation has already moved on for a request that was turned
    // away, so it ends as failed. Busy before the commit skips this retire.
    if (error.code == ExportCode::Busy && committed->load()) {
        broker.retire(op, ExportPhase::Failed);
    }
    co_return fail(broker.retire_after_wait_failure(op, error));
}

// The reply must repeat what was asked: the recorded key, the document and the deadline. The key
// was recorded from the reply by run_share_exchange, so that has to run first.
ExportResult<void> check_reservation(ExportOperation& op, const Json& reply) {
    auto reservation = read_reservation(reply);
    if (!reservation || !is_share_version(reservation->version)) {
        return fail(invalid_response());
    }
    auto key = parse_system_key(reservation->key.operation_id, reservation->key.generation);
    if (!key) {
        return fail(invalid_response());
    }
    QB_TRY_ASSIGN(const SystemKey recorded, op.recorded_key());
    // The deadline is compared as text, in the form it was sent: for 5000 only "5000" matches, and
    // "05000" is refused.
    if (*key != recorded || reservation->document != op.document
        || reservation->deadline_monotonic_nanoseconds != std::to_string(op.system_deadline)) {
        return fail(invalid_response());
    }
    return {};
}

ExportResult<void> check_preparation(ExportOperation& op, const Json& reply) {
    auto preparation = read_preparation(reply);
    if (!preparation || !is_share_version(preparation->version)) {
        return fail(invalid_response());
    }
    QB_TRY(op.check_reported_key(preparation->key.operation_id, preparation->key.generation));
    // Nothing has been presented yet, so a reply that says something may have been shared
    // contradicts the step and is refused.
    if (preparation->phase != ExportPhase::Preparing || preparation->may_have_shared) {
        return fail(invalid_response());
    }
    return {};
}

ExportResult<void> check_presentation(ExportOperation& op, const Json& reply) {
    auto presentation = read_presentation(reply);
    if (!presentation || !is_share_version(presentation->version)) {
        return fail(invalid_response());
    }
    QB_TRY(op.check_reported_key(presentation->key.operation_id, presentation->key.generation));
    // Both are required: once a present is accepted, the system side can no longer rule out that
    // something was shared.
    if (!presentation->accepted || !presentation->may_have_shared) {
        return fail(invalid_response());
    }
    return {};
}

ExportResult<void> apply_share_status_report(NativeExportBroker& broker,
                                             const ExportOperationRef& op, const Json& reply) {
    auto read = read_share_wire_status(reply);
    if (!read || !is_share_version(read->version)) {
        return fail(invalid_response());
    }
    ShareWireStatus wire = std::move(read).value();
    // The values are matched by position to the report's fields; the id and the generation are
    // both strings, so swapping them would still compile.
    const StatusReport report{std::move(wire.key.operation_id),
                              std::move(wire.key.generation),
                              wire.document,
                              wire.phase,
                              std::move(wire.ticket),
                              std::move(wire.metadata),
                              wire.may_have_shared};
    // The share row of the rules applies here: a stale operation is expired rather than an invalid
    // response, and a final phase also sends the system retire.
    return accept_report(broker, op, report);
}

}  // namespace qb::core
