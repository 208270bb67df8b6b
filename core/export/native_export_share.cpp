/*
 * Runs the share commands against an operation held by the broker and turns failures into share
 * errors. Begin opens the operation and reserves it with the system side; prepare, status and
 * present claim it by its key, run at most one exchange and answer with the status receipt; cancel
 * goes straight to the broker. The operation's state sits behind its own lock, which is let go
 * before a co_await and before an error is built from the operation. After a wait the operation is
 * checked again, since it may have expired or been retired meanwhile.
 */
#include "core/export/native_export_share.hpp"

#include "core/export/native_export_content.hpp"
#include "core/export/native_export_exchange.hpp"
#include "core/export/native_export_receipts.hpp"
#include "core/export/native_export_share_exchange.hpp"

namespace qb::core {
namespace {

using webhost::OrderedJson;

// Builds an error with no operation behind it, so it names no key. Prepare and present use it when
// the operation's lock has just proved unusable.
ShareError plain(ExportCode code, bool may_have_shared = false) {
    return share_error_from(export_error(code, may_have_shared));
}

// A failure after the operation exists: the wait's retire, then (begin only) failed.
ShareError begin_failed(NativeExportBroker& broker, const ExportOperationRef& op,
                        ExportLease& lease, const ExportError& error) {
    // The returned error is dropped on purpose of the order here: begin answers with the failure
    // it was given, while after_exchange answers with the one this call returns.
    broker.retire_after_wait_failure(op, error);
    broker.retire(op, ExportPhase::Failed);
    lease.release();
    // Built last, so the key and the may-have-shared flag are read after both retires.
    return share_error_from(error, op.get());
}

ShareError after_exchange(NativeExportBroker& broker, const ExportOperationRef& op,
                          const ExportError& error) {
    // The retire comes first, then the error reads the operation; the code answered is the one the
    // broker hands back, which need not be the one passed in.
    return share_error_from(broker.retire_after_wait_failure(op, error), op.get());
}

// A command's answer: the status receipt, or its error with the operation's texts.
ShareResult<OrderedJson> status_answer(NativeExportBroker& broker, const ExportOperationRef& op) {
    // An operation that has already ended still gets a receipt, not an error: its final phase is
    // the answer.
    auto receipt = share_status_receipt(broker, op);
    if (!receipt) {
        return fail(share_error_from(receipt.error(), op.get()));
    }
    return std::move(receipt).value();
}

// A step's end once its reply is in: the reply's check, the operation still current, then the
// status receipt.
ShareResult<OrderedJson> answer_after_reply(NativeExportBroker& broker,
                                            const ExportOperationRef& op,
                                            const ExportResult<void>& checked) {
    // A reply that fails its check ends like a failed wait, through the broker's retire, so the
    // page gets an error and no receipt.
    if (!checked) {
        return fail(after_exchange(broker, op, checked.error()));
    }
    if (auto current = check_share_current(broker, *op); !current) {
        return fail(after_exchange(broker, op, current.error()));
    }
    return status_answer(broker, op);
}

// A refusal with the texts of the operation it names.
ShareError share_refusal(const KeyedRefusal& refusal) {
    // The refusal may name no operation; the pointer is then null and the error carries only the
    // code and the refusal's own flag.
    return share_error_from(refusal.error, refusal.op.get());
}

// Claims the operation for one keyed command, with the family fixed to share. Prepare and present
// pass the checked gate; status skips it.
ShareResult<ExportClaim> start_keyed(const webhost::Window& window, NativeExportBroker& broker,
                                     std::uint8_t version, const std::string& operation_id,
                                     const std::string& generation, SwitchGate gate) {
    auto claimed = broker.claim(window, ExportFamily::Share, version,
                                ExportKeyTexts{operation_id, generation}, gate);
    if (!claimed) {
        return fail(share_refusal(claimed.error()));
    }
    return std::move(claimed).value();
}

}  // namespace

// Turns a broker error into a share error. Without an operation the error's own flag is kept; with
// one, the operation's recorded key is added and its state decides the flag. It takes the
// operation's lock, so the caller must not hold it.
ShareError share_error_from(const ExportError& error, ExportOperation* op) {
    ShareError share{error.code, std::nullopt, error.may_have_exported};
    if (op != nullptr) {
        // An operation whose reservation never got a key is no failure here; the error just goes
        // out without one.
        if (auto key = op->recorded_key()) {
            share.key = *key;
        }
        auto locked = op->state.lock();
        // An unusable lock counts as "may have shared": when the state cannot be read, the page
        // must not be told that nothing went out.
        share.may_have_shared = !locked || (*locked)->may_have_gone_out;
    }
    return share;
}

ExportResult<OrderedJson> share_status_receipt(NativeExportBroker& broker,
                                               const ExportOperationRef& op) {
    if (op->family != ExportFamily::Share) {
        return fail(export_error(ExportCode::InvalidRequest));
    }
    // Retiring before the receipt is built lets the receipt show the expired state instead of the
    // last open phase.
    if (op->active.load() && !broker.is_current(*op)) {
        broker.retire(op, ExportPhase::Expired);
    }
    // The time is read once and used for both the expiry test and the receipt, so the two cannot
    // disagree.
    const std::uint64_t r = broker.remaining_ms(*op);
    if (r == 0 && op->active.load()) {
        broker.retire(op, ExportPhase::Expired);
    }
    QB_TRY_ASSIGN(OrderedJson receipt, operation_receipt(*op, r));
    bool live = false;
    // With an unusable lock, live stays false and the receipt goes out as built, just as for a
    // final phase.
    if (auto locked = op->state.lock()) {
        live = !is_final_phase((*locked)->phase);
    }
    if (!live) {
        return receipt;
    }
    // Time has passed while the receipt was built, so an open operation is measured again before
    // it is shown as open.
    const std::uint64_t r2 = broker.remaining_ms(*op);
    if (r2 > 0 && broker.is_current(*op) && op->active.load()
        && broker.clock->now() < op->local_deadline) {
        // The smaller reading wins, so the receipt never promises more time than is left: with r =
        // 1200 and r2 = 1195 the page is told 1195.
        receipt["remainingMs"] = std::min(r, r2);
        return receipt;
    }
    // The operation ran out between the two readings. The first receipt still shows it open, so it
    // is thrown away and a new one is built with no time left.
    broker.retire(op, ExportPhase::Expired);
    return operation_receipt(*op, 0);
}

// Needs the main window but no operation. Share is described in the full mode whatever mode the
// broker runs in.
ShareResult<OrderedJson> native_share_capabilities(const webhost::Window& window,
                                                   NativeExportBroker& /*broker*/) {
    if (auto guard = ensure_export_main_window(window); !guard) {
        return fail(share_error_from(guard.error()));
    }
    return capabilities_record(ExportFamily::Share, ExportMode::Full);
}

asio::awaitable<ShareResult<OrderedJson>> native_share_begin(const webhost::Window& window,
                                                             NativeExportBroker& broker,
                                                             ShareBeginRequest request) {
    auto begun = broker.open(window, ExportFamily::Share, request.version, request.operation_id,
                             request.document);
    if (!begun) {
        co_return fail(share_error_from(begun.error()));
    }
    const ExportOperationRef op = std::move(begun).value();
    // The lease covers the steps up to a checked reservation. The failures below release it
    // through begin_failed, and success releases it before the receipt is built.
    ExportLease lease(broker, op);
    if (auto ready = co_await query_export_availability(broker, op); !ready) {
        co_return fail(begin_failed(broker, op, lease, ready.error()));
    }
    // The availability query suspended this coroutine, so the operation may have ended in the
    // meantime.
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(begin_failed(broker, op, lease, current.error()));
    }
    // Requests and commits go to the exchange as named values: the compiler mishandles a
    // temporary that is converted into a coroutine's parameter.
    ExportRequest reserve = ExportReserveRequest{new_ticket(), canonical_uuid(op->operation_id),
                                                 std::to_string(op->system_deadline), op->document};
    // A reservation has nothing to commit. The empty step makes the exchange's commit check only
    // that the operation is still current.
    std::optional<ExportStep> no_step;
    auto reply = co_await run_share_exchange(broker, op, std::move(reserve), std::move(no_step));
    if (!reply) {
        co_return fail(begin_failed(broker, op, lease, reply.error()));
    }
    if (auto checked = check_reservation(*op, *reply); !checked) {
        co_return fail(begin_failed(broker, op, lease, checked.error()));
    }
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(begin_failed(broker, op, lease, current.error()));
    }
    // Read once, tested and then handed to the receipt, so a successful begin never reports zero
    // time.
    const std::uint64_t remaining = broker.remaining_ms(*op);
    if (remaining == 0) {
        co_return fail(begin_failed(broker, op, lease, export_error(ExportCode::Expired)));
    }
    // Past this point a failure no longer retires the operation: if the receipt cannot be built,
    // only the error is returned.
    lease.release();
    auto receipt = begin_receipt(*op, remaining);
    if (!receipt) {
        co_return fail(share_error_from(receipt.error(), op.get()));
    }
    co_return std::move(receipt).value();
}

asio::awaitable<ShareResult<OrderedJson>> native_share_prepare(const webhost::Window& window,
                                                               NativeExportBroker& broker,
                                                               SharePrepareRequest request) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, broker, request.version, request.operation_id,
                                 request.generation, SwitchGate::Checked));
    // A reference into the claim, which is a local of the coroutine and so lives across the waits
    // below.
    const ExportOperationRef& op = claim.op();
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(after_exchange(broker, op, current.error()));
    }
    {
        // An early test under the lock, so that an operation in the wrong phase is refused before
        // its content is checked. The phase can change once the lock is gone; the commit inside
        // the exchange is what moves the operation on.
        auto locked = op->state.lock();
        if (!locked) {
            co_return fail(plain(ExportCode::InvalidResponse));
        }
        if (!(*locked)->can_prepare()) {
            // The error reads the operation under the same lock: let it go first.
            locked.reset();
            co_return fail(share_error_from(export_error(ExportCode::Busy), op.get()));
        }
    }
    // The content is checked with no lock held: a large document takes a while.
    auto content = check_export_content(request.content_base64, op->document.format);
    if (!content) {
        // Unfit content does not retire the operation here; the page gets the error and the phase
        // stays as it was.
        co_return fail(share_error_from(content.error(), op.get()));
    }
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(after_exchange(broker, op, current.error()));
    }
    // Tested before the request is built, because building it moves the content out of the page's
    // request.
    if (broker.exchange_in_flight()) {
        co_return fail(share_error_from(export_error(ExportCode::Busy), op.get()));
    }
    auto key = op->recorded_key();
    if (!key) {
        co_return fail(share_error_from(key.error(), op.get()));
    }
    // The text is moved into a shared constant string, so copies of the request share one large
    // document instead of duplicating it.
    ExportRequest prepare = ExportPrepareRequest{
        std::make_shared<const std::string>(std::move(request.content_base64)), key_texts(*key)};
    // The step carries what the content check found; accept_report later compares the file's
    // length and hash with it.
    std::optional<ExportStep> step =
        ExportStep{ExportStep::Kind::Prepare, std::move(content).value(), std::nullopt};
    auto reply = co_await run_share_exchange(broker, op, std::move(prepare), std::move(step));
    if (!reply) {
        // The exchange has already done its own retiring, so the error is only translated. A
        // failed reply check below still goes through after_exchange.
        co_return fail(share_error_from(reply.error(), op.get()));
    }
    co_return answer_after_reply(broker, op, check_preparation(*op, *reply));
}

asio::awaitable<ShareResult<OrderedJson>> native_share_status(const webhost::Window& window,
                                                              NativeExportBroker& broker,
                                                              ShareKeyRequest request) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, broker, request.version, request.operation_id,
                                 request.generation, SwitchGate::Skipped));
    const ExportOperationRef& op = claim.op();
    // A stale operation is retired here and the system side is not asked; the answer is the
    // receipt of the ended operation.
    if (!broker.retire_if_stale(op)) {
        auto key = op->recorded_key();
        if (!key) {
            co_return fail(share_error_from(key.error(), op.get()));
        }
        ExportRequest status = ExportStatusRequest{key_texts(*key)};
        std::optional<ExportStep> no_step;
        auto reply = co_await run_share_exchange(broker, op, std::move(status), std::move(no_step));
        if (!reply) {
            co_return fail(share_error_from(reply.error(), op.get()));
        }
        // The report is what moves the phase on, so it must be applied before the receipt is
        // built, or the page would see the previous phase.
        if (auto applied = apply_share_status_report(broker, op, *reply); !applied) {
            co_return fail(after_exchange(broker, op, applied.error()));
        }
    }
    co_return status_answer(broker, op);
}

asio::awaitable<ShareResult<OrderedJson>> native_share_present(const webhost::Window& window,
                                                               NativeExportBroker& broker,
                                                               SharePresentRequest request) {
    QB_CO_TRY_ASSIGN(const ExportClaim claim,
                     start_keyed(window, broker, request.version, request.operation_id,
                                 request.generation, SwitchGate::Checked));
    const ExportOperationRef& op = claim.op();
    const auto ticket_bytes = parse_export_family_id(request.ticket);
    if (!ticket_bytes) {
        co_return fail(share_error_from(export_error(ExportCode::InvalidRequest), op.get()));
    }
    // The same canonical form in which accept_report keeps the reported ticket, so different
    // spellings of one id still match.
    const std::string ticket = canonical_uuid(*ticket_bytes);
    if (auto current = check_share_current(broker, *op); !current) {
        co_return fail(after_exchange(broker, op, current.error()));
    }
    if (broker.exchange_in_flight()) {
        co_return fail(share_error_from(export_error(ExportCode::Busy), op.get()));
    }
    {
        auto locked = op->state.lock();
        if (!locked) {
            co_return fail(plain(ExportCode::InvalidResponse));
        }
        // The ticket must fit the operation's state, so a present before a reported "prepared", or
        // with another ticket, is an invalid request.
        if (!(*locked)->can_present(ticket)) {
            locked.reset();
            co_return fail(share_error_from(export_error(ExportCode::InvalidRequest), op.get()));
        }
    }
    auto key = op->recorded_key();
    if (!key) {
        co_return fail(share_error_from(key.error(), op.get()));
    }
    ExportRequest present = ExportPresentRequest{ticket, key_texts(*key)};
    // A present commits the ticket and no content.
    std::optional<ExportStep> step = ExportStep{ExportStep::Kind::Present, {}, ticket};
    auto reply = co_await run_share_exchange(broker, op, std::move(present), std::move(step));
    if (!reply) {
        co_return fail(share_error_from(reply.error(), op.get()));
    }
    co_return answer_after_reply(broker, op, check_presentation(*op, *reply));
}

ShareResult<OrderedJson> native_share_cancel(const webhost::Window& window,
                                             NativeExportBroker& broker,
                                             const ShareKeyRequest& request) {
    auto cancelled = broker.cancel(window, ExportFamily::Share, request.version,
                                   ExportKeyTexts{request.operation_id, request.generation});
    if (!cancelled) {
        return fail(share_refusal(cancelled.error()));
    }
    // A cancel that found its operation answers with that operation's receipt; otherwise the
    // receipt says unknown and repeats the key asked for.
    if (cancelled->op) {
        return status_answer(broker, cancelled->op);
    }
    return unknown_receipt(ExportFamily::Share, cancelled->key);
}

}  // namespace qb::core
