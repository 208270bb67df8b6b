/*
 * Carries one export or share operation from begin to retirement. begin_export_operation puts it
 * in the broker's single current place and starts a watcher for its local deadline; the calls that
 * follow match its ids against the recorded system key before they use it. An operation ends
 * through retire_export_operation, which clears the active flag, signals cancel, settles the phase
 * and asks the system side to let go. The current operation, the key, the state and the channel
 * each have their own lock, and a lock that cannot be taken is treated as a refusal or as the
 * cautious answer.
 */
#include "core/native_export.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>

#include "core/native_export_share_exchange.hpp"
#include "core/native_mobile_wait.hpp"
#include "core/window_guard.hpp"
#include "webhost/runtime.hpp"

namespace qb::core {
namespace {

using webhost::OrderedJson;

// The flag tells the caller whether something may already have left the device; the default suits
// refusals made before an operation has been looked up.
ExportError invalid_request(bool may_have_exported = false) {
    return export_error(ExportCode::InvalidRequest, may_have_exported);
}

// One task per operation: a change of its cancel signal ends it; the local deadline retires the
// operation as expired when the broker and the operation still exist.
asio::awaitable<void> watch_deadline(std::weak_ptr<ExportBrokerShared> weak_broker,
                                     std::weak_ptr<ExportOperation> weak_op, CancelReceiver cancel,
                                     Clock::time_point local_deadline,
                                     std::shared_ptr<const MonotonicClock> clock) {
    using namespace asio::experimental::awaitable_operators;
    // The timer runs on the steady clock while the deadline is on the broker's clock, so waking up
    // proves nothing by itself and the loop reads the broker's clock again each time.
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        // Tested before the first sleep too, so a cancel sent before this task got to run is not
        // missed.
        if (cancel.consume_change() || cancel.cancelled_or_closed()) {
            co_return;
        }
        const Clock::time_point now = clock->now();
        if (now >= local_deadline) {
            break;
        }
        auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(local_deadline - now);
        // A clock that asks for rechecks caps the sleep. With 180 s left and a recheck of 1 s the
        // task sleeps 1 s and looks again; without a recheck it sleeps the whole 180 s.
        if (const auto recheck = clock->recheck()) {
            sleep = std::min<std::chrono::nanoseconds>(sleep, *recheck);
        }
        timer.expires_after(sleep);
        // Whichever wait ends first cancels the other. The result is ignored because the top of
        // the loop decides afresh, and as_tuple makes the timer's error a value instead of an
        // exception.
        co_await (cancel.wait_for_change()
                  || timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    }
    // Held weakly until now, so a sleeping watcher keeps neither the broker nor the operation
    // alive.
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (broker && op) {
        retire_export_operation(broker, op, ExportPhase::Expired);
    }
}

// The call gets k_export_retire_limit from now and is always live: the operation is inactive by
// this time, so the predicate of export_liveness would already answer false.
template <typename Outcome>
void start_detached_retire(const ExportBroker& broker, NativeCallFactory<Outcome> factory,
                           typename Delivery<Outcome>::Fallback fallback) {
    NativeDeliveryPlan<Outcome> plan{
        wait_deadline(*broker, broker->clock->now() + k_export_retire_limit),
        broker->slots,
        NativeCallSlots::Slot::Retire,
        always_live(),
        std::move(factory),
        std::move(fallback)};
    // Both halves on one strand, as a command's exchange has them.
    const asio::any_io_executor strand = export_executor();
    // Only a started call gives a wait to follow; with any other result there is nothing left to
    // do here.
    auto started = start_native_delivery(strand, std::move(plan));
    if (auto* wait = std::get_if<MobileWait<Outcome>>(&started)) {
        // The result is discarded: nobody waits for a retire.
        asio::co_spawn(
            strand,
            [](MobileWait<Outcome> retire) -> asio::awaitable<void> {
                // The wait is a parameter of the lambda and not a capture, because the coroutine
                // frame keeps its parameters, while captures would die with the temporary lambda
                // at the first suspension.
                co_await wait_for_delivery(std::move(retire));
            }(std::move(*wait)),
            asio::detached);
    }
}

}  // namespace

ExportOperation::ExportOperation(Deadline local_deadline_, UuidBytes operation_id_,
                                 std::uint64_t system_deadline_, ExportDocument document_,
                                 ExportFamily family_)
    : local_deadline(local_deadline_),
      cancel_sender(std::make_unique<CancelSender>()),
      operation_id(operation_id_),
      system_deadline(system_deadline_),
      document(document_),
      family(family_) {}

// Mode 2 fails both the export and the share check whatever the switches say, and the channel
// stays empty, so system_channel answers Unsupported as well.
ExportBrokerShared::ExportBrokerShared()
    : bridge(make_inert_native_bridge()),
      mode(2),
      export_enabled(false),
      share_enabled(false),
      clock(steady_monotonic_clock()) {}

asio::any_io_executor export_executor() {
    return webhost::AsyncRuntime::instance().strand();
}

ExportResult<void> ensure_export_main_window(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return fail(invalid_request());
    }
    return {};
}

// An unusable lock is InvalidRequest, an empty channel Unsupported. The caller gets a reference of
// its own, so it can use the channel after the lock is released.
ExportResult<std::shared_ptr<SystemExportChannel>> system_channel(ExportBrokerShared& broker) {
    auto channel = broker.channel.lock();
    if (!channel) {
        return fail(invalid_request());
    }
    if (!**channel) {
        return fail(export_error(ExportCode::Unsupported));
    }
    return std::shared_ptr<SystemExportChannel>(**channel);
}

ExportResult<void> ensure_export_enabled(ExportBrokerShared& broker) {
    if (!broker.export_enabled || broker.mode > 1) {
        return fail(export_error(ExportCode::Unsupported));
    }
    // Only the error matters here; the reference is dropped again at once.
    QB_TRY(system_channel(broker));
    return {};
}

ExportResult<void> ensure_share_enabled(ExportBrokerShared& broker) {
    if (!broker.share_enabled || broker.mode != 0) {
        return fail(export_error(ExportCode::Unsupported));
    }
    QB_TRY(system_channel(broker));
    return {};
}

ExportResult<UuidBytes> check_export_id(std::string_view text) {
    if (auto bytes = parse_export_family_id(text)) {
        return *bytes;
    }
    return fail(invalid_request());
}

// Both clocks are read before the lock is taken. The operation gets two deadlines, one per clock,
// and counts as current only while it is before both.
ExportResult<ExportOperationRef> begin_export_operation(const ExportBroker& broker,
                                                        const UuidBytes& operation_id,
                                                        const ExportDocument& document,
                                                        ExportFamily family) {
    const auto system_now = broker->bridge->monotonic_nanoseconds();
    if (!system_now) {
        return fail(export_error(ExportCode::Unavailable));
    }
    const Clock::time_point local_deadline = broker->clock->now() + k_export_lifetime;
    const std::uint64_t t = *system_now;
    // Compared by subtraction, since t + k_export_system_lifetime_ns could wrap around. Once this
    // has passed, the sums below are exact: t = 1,000 gives a system deadline of 180,000,001,000.
    if (t > UINT64_MAX - k_export_system_lifetime_ns) {
        return fail(invalid_request());
    }
    constexpr std::uint64_t k_signed_max = INT64_MAX;
    // In mode 1 the deadline must also fit a signed 64-bit number, and a clock reading of zero is
    // refused.
    if (broker->mode == 1 && (t == 0 || t + k_export_system_lifetime_ns > k_signed_max)) {
        return fail(invalid_request());
    }
    auto op = std::make_shared<ExportOperation>(local_deadline, operation_id,
                                                t + k_export_system_lifetime_ns, document, family);
    // Declared outside the block so that the old operation is retired after the current lock is
    // released; retiring takes the state, key and channel locks.
    ExportOperationRef replaced;
    {
        auto current = broker->current.lock();
        if (!current) {
            return fail(invalid_request());
        }
        const ExportOperationRef& existing = **current;
        // An operation past its local deadline does not block a new one, even if its watcher has
        // not run yet.
        if (existing && existing->active.load()
            && broker->clock->now() < existing->local_deadline) {
            return fail(export_error(ExportCode::Busy));
        }
        // A call still occupying the exchange slot blocks a new operation even when the old one is
        // already over.
        if (broker->slots->is_set(NativeCallSlots::Slot::Exchange)) {
            return fail(export_error(ExportCode::Busy));
        }
        replaced = std::exchange(**current, op);
    }
    if (replaced) {
        // If the old operation had already ended, its final phase stays. The call still matters
        // when its key was recorded only after it ended, because no system retire could be sent
        // before that.
        retire_export_operation(broker, replaced, ExportPhase::Expired);
    }
    asio::co_spawn(
        export_executor(),
        watch_deadline(broker, op, op->cancel_sender->subscribe(), local_deadline, broker->clock),
        asio::detached);
    return op;
}

ExportResult<ExportOperationRef> check_export_key(ExportBrokerShared& broker,
                                                  std::string_view operation_id,
                                                  std::string_view generation,
                                                  ExportFamily family) {
    // A malformed id is refused with the flag clear. From here on the refusals set it, because
    // without a matching operation nobody can tell whether something went out.
    QB_TRY_ASSIGN(const UuidBytes id, check_export_id(operation_id));
    QB_TRY_ASSIGN(const UuidBytes gen, check_export_id(generation));
    ExportOperationRef op;
    {
        auto current = broker.current.lock();
        if (!current) {
            return fail(invalid_request(true));
        }
        op = **current;
    }
    if (!op || op->family != family) {
        return fail(invalid_request(true));
    }
    // An operation whose key is not recorded yet may already be known to the system side.
    auto key = op->system_key.lock();
    if (!key || !**key) {
        return fail(invalid_request(true));
    }
    // The three stars go through the lock result, the guard and the optional inside it. Both ids
    // must match, so an old generation of the same operation id is refused.
    if (***key != SystemKey{id, gen}) {
        return fail(invalid_request(true));
    }
    return op;
}

// Version 2 passes without a look at the ids. For any other version the key is checked first, so
// that the refusal can carry the operation's own flag; if the key check fails, its error is
// returned instead.
ExportResult<void> check_export_version(ExportBrokerShared& broker, std::uint8_t version,
                                        std::string_view operation_id,
                                        std::string_view generation) {
    if (version == 2) {
        return {};
    }
    QB_TRY_ASSIGN(const ExportOperationRef op,
                  check_export_key(broker, operation_id, generation, ExportFamily::Export));
    return fail(with_may_have_exported(*op, invalid_request()));
}

// Both deadlines are exclusive: at the exact instant the operation is no longer current. A missing
// system clock also answers false, and so does an unusable lock. The last test compares identity,
// not ids, so a replaced operation never passes.
bool export_operation_is_current(ExportBrokerShared& broker, const ExportOperation& op) {
    if (!op.active.load() || broker.clock->now() >= op.local_deadline) {
        return false;
    }
    const auto system_now = broker.bridge->monotonic_nanoseconds();
    if (!system_now || *system_now >= op.system_deadline) {
        return false;
    }
    auto current = broker.current.lock();
    return current && (**current).get() == &op;
}

// Each side rounds down to whole milliseconds and is zero once its deadline is reached; no system
// clock also gives zero. With 2,500,999,999 ns left on the system clock and 1,999,999,500 ns
// locally, the sides are 2500 and 1000 + 999, so the answer is 1999.
std::uint64_t remaining_ms(ExportBrokerShared& broker, const ExportOperation& op) {
    const auto system_now = broker.bridge->monotonic_nanoseconds();
    std::uint64_t system_left = 0;
    if (system_now && *system_now < op.system_deadline) {
        system_left = (op.system_deadline - *system_now) / 1'000'000;
    }
    const Clock::time_point now = broker.clock->now();
    std::uint64_t local_left = 0;
    if (now < op.local_deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(op.local_deadline - now);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        local_left = static_cast<std::uint64_t>(seconds.count()) * 1000
                     + static_cast<std::uint64_t>((left - seconds).count()) / 1'000'000;
    }
    return std::min(system_left, local_left);
}

// Needs a recorded key, since the receipt names the operation by it; before the reservation is
// recorded the answer is InvalidRequest.
ExportResult<OrderedJson> status_receipt_for(ExportBrokerShared& broker, ExportOperation& op) {
    QB_TRY_ASSIGN(const SystemKey key, recorded_system_key(op));
    // Read before the operation's lock: remaining_ms takes no lock, but keeps the hold short.
    const std::uint64_t remaining = remaining_ms(broker, op);
    auto state = op.state.lock();
    if (!state) {
        return fail(invalid_request());
    }
    const ExportOperationState& s = **state;
    OrderedJson receipt = OrderedJson::object();
    receipt["version"] = 2;
    receipt["operationId"] = canonical_uuid(key.operation_id);
    receipt["generation"] = canonical_uuid(key.generation);
    receipt["document"] = s.document_visible ? to_json(op.document) : OrderedJson(nullptr);
    receipt["phase"] = export_phase_name(s.phase);
    receipt["ticket"] = s.ticket ? OrderedJson(*s.ticket) : OrderedJson(nullptr);
    receipt["metadata"] = s.metadata ? to_json(*s.metadata) : OrderedJson(nullptr);
    receipt["mayHaveExported"] = s.may_have_gone_out;
    // A final phase reports 0 even if its deadlines are still ahead, as after an early cancel.
    receipt["remainingMs"] = is_final_phase(s.phase) ? 0 : remaining;
    return receipt;
}

// The active flag goes first, so liveness checks fail before the cancel signal wakes anyone. An
// unusable state lock only skips the phase change; the system retire is still sent, after the
// state lock is released.
void retire_export_operation(const ExportBroker& broker, const ExportOperationRef& op,
                             ExportPhase reason) {
    op->active.store(false);
    op->cancel_sender->send_cancel();
    if (auto state = op->state.lock()) {
        ExportOperationState& s = **state;
        if (!is_final_phase(s.phase)) {
            s.phase = s.may_have_gone_out ? ExportPhase::Unknown : reason;
            s.ticket.reset();
        }
    }
    send_system_retire(broker, op);
}

void send_system_retire(const ExportBroker& broker, const ExportOperationRef& op) {
    const auto key = recorded_system_key(*op);
    // The order matters: without a key the function returns before it sets retire_requested, so a
    // later call can still send the retire once the key is recorded.
    if (!key || op->retire_requested.exchange(true)) {
        return;
    }
    auto channel = system_channel(*broker);
    if (!channel) {
        return;
    }
    ExportRequest request = ExportRetireRequest{key_texts(*key)};
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    if (op->family == ExportFamily::Export) {
        // An export retire has no fallback. The lambda owns the channel and the request, so both
        // outlive this function.
        start_detached_retire<ExportCallOutcome>(
            broker,
            std::make_shared<
                const std::function<std::optional<asio::awaitable<ExportCallOutcome>>()>>(
                [system, request] { return system->start_export(request); }),
            nullptr);
        return;
    }
    // The commit step lets a compliant system side release its reservation within the retire's
    // own time.
    const Clock::time_point limit = broker->clock->now() + k_export_retire_limit;
    // The commit step holds the broker weakly and refuses with Expired once the broker is gone or
    // the limit, fixed before the call starts, is reached.
    std::weak_ptr<ExportBrokerShared> weak_broker = broker;
    ShareCommitStep commit = [weak_broker, limit]() -> ExportResult<void> {
        auto owner = weak_broker.lock();
        if (!owner || owner->clock->now() >= limit) {
            return fail(export_error(ExportCode::Expired));
        }
        return {};
    };
    std::weak_ptr<ExportOperation> weak_op = op;
    start_detached_retire<ShareCallOutcome>(
        broker,
        std::make_shared<const std::function<std::optional<asio::awaitable<ShareCallOutcome>>()>>(
            [system, request, commit] { return system->start_share(request, commit); }),
        [weak_op](ShareCallOutcome outcome) {
            // A text outcome that comes through the fallback is still recorded on the operation,
            // if it exists; the weak reference keeps a pending call from prolonging its life.
            auto late = weak_op.lock();
            if (const auto* text = std::get_if<std::string>(&outcome); late && text) {
                record_may_have_shared_text(*late, *text);
            }
        });
}

ExportResult<SystemKey> recorded_system_key(ExportOperation& op) {
    auto key = op.system_key.lock();
    if (!key || !**key) {
        return fail(invalid_request());
    }
    return ***key;
}

// The id rule is the same as in check_export_id, but the failure is InvalidResponse because these
// texts come from the system side.
ExportResult<SystemKey> parse_system_key(std::string_view operation_id,
                                         std::string_view generation) {
    const auto id = parse_export_family_id(operation_id);
    const auto gen = parse_export_family_id(generation);
    if (!id || !gen) {
        return fail(export_error(ExportCode::InvalidResponse));
    }
    return SystemKey{*id, *gen};
}

// The texts are parsed first, so a malformed report is InvalidResponse even when no key has been
// recorded.
ExportResult<void> check_reported_key(ExportOperation& op, std::string_view operation_id,
                                      std::string_view generation) {
    QB_TRY_ASSIGN(const SystemKey reported, parse_system_key(operation_id, generation));
    QB_TRY_ASSIGN(const SystemKey recorded, recorded_system_key(op));
    if (reported != recorded) {
        return fail(export_error(ExportCode::InvalidResponse));
    }
    return {};
}

ExportKeyTexts key_texts(const SystemKey& key) {
    return ExportKeyTexts{canonical_uuid(key.operation_id), canonical_uuid(key.generation)};
}

// The first key wins. A different key offered later is ignored and still reported as success, so a
// mismatch has to be caught with check_reported_key.
ExportResult<void> record_system_key(ExportOperation& op, const SystemKey& key) {
    auto recorded = op.system_key.lock();
    if (!recorded) {
        return fail(invalid_request());
    }
    if (!**recorded) {
        **recorded = key;
    }
    return {};
}

// Overwrites the flag the error came with. If the state cannot be read the answer is true, as
// nothing then shows that the device kept everything.
ExportError with_may_have_exported(ExportOperation& op, ExportError error) {
    auto state = op.state.lock();
    error.may_have_exported = !state || (*state)->may_have_gone_out;
    return error;
}

// Busy leaves the operation open, so it can be tried again; other codes end it. The error keeps
// its code even where the phase differs: Expired after something may have gone out leaves the
// phase Unknown and returns Expired with the flag set.
ExportError retire_after_wait_failure(const ExportBroker& broker, const ExportOperationRef& op,
                                      ExportError error) {
    if (error.code != ExportCode::Busy) {
        const ExportPhase reason = error.code == ExportCode::Expired     ? ExportPhase::Expired
                                   : error.code == ExportCode::Cancelled ? ExportPhase::Cancelled
                                                                         : ExportPhase::Failed;
        retire_export_operation(broker, op, reason);
    }
    return with_may_have_exported(*op, error);
}

// The compare and exchange lets just one of several simultaneous callers through; the others get
// nothing and must not touch in_use, which the winner's guard clears.
std::optional<ExportClaim> ExportClaim::take(const ExportOperationRef& op) {
    bool expected = false;
    if (!op->in_use.compare_exchange_strong(expected, true)) {
        return std::nullopt;
    }
    return ExportClaim(op);
}

// Only the distance is carried over: a deadline of 105 s on a broker clock showing 100 s becomes
// the steady clock's now plus 5 s. A deadline already past becomes now.
Deadline wait_deadline(const ExportBrokerShared& broker, Clock::time_point broker_deadline) {
    const Clock::time_point now = broker.clock->now();
    const auto left = broker_deadline > now ? broker_deadline - now : Clock::duration::zero();
    return Clock::now() + left;
}

// With 170 s left and a limit of 12 s the exchange gets 12 s; with 8 s left it gets 8 s.
Clock::time_point exchange_deadline(const ExportBrokerShared& broker, const ExportOperation& op,
                                    std::chrono::nanoseconds limit) {
    const auto capped = broker.clock->now() + std::chrono::duration_cast<Clock::duration>(limit);
    return std::min(op.local_deadline, capped);
}

// Weak references let the predicate outlive both objects; it answers false once either is gone,
// and holds both only while it runs.
LivenessPredicate export_liveness(const ExportBroker& broker, const ExportOperationRef& op) {
    std::weak_ptr<ExportBrokerShared> weak_broker = broker;
    std::weak_ptr<ExportOperation> weak_op = op;
    return std::make_shared<const std::function<bool()>>([weak_broker, weak_op] {
        auto owner = weak_broker.lock();
        auto live = weak_op.lock();
        return owner && live && export_operation_is_current(*owner, *live);
    });
}

}  // namespace qb::core
