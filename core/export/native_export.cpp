/*
 * Runs the life of the broker's current export or share operation. begin makes it current and
 * starts a deadline task, find matches later commands to it by family and key, and retire ends it
 * and asks the system side at most once to do the same. An operation counts as current only while
 * both the broker's clock and the system's clock have time left. Background work holds the broker
 * and the operation weakly and locks them when needed. The lock on `current` is let go before
 * retire takes an operation's state lock.
 */
#include "core/export/native_export.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>

#include "core/common/window_guard.hpp"
#include "core/export/native_export_share_reply.hpp"
#include "webhost/runtime.hpp"

namespace qb::core {
namespace {

ExportError invalid_request(bool may_have_exported = false) {
    return export_error(ExportCode::InvalidRequest, may_have_exported);
}

// One task per operation: a change of its cancel signal ends it; the local deadline retires the
// operation as expired when the broker and the operation still exist.
asio::awaitable<void> watch_deadline(std::weak_ptr<NativeExportBroker> weak_broker,
                                     std::weak_ptr<ExportOperation> weak_op, CancelReceiver cancel,
                                     Clock::time_point local_deadline,
                                     std::shared_ptr<const MonotonicClock> clock) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        // Tested on every pass, so a signal that came before the wait, or that woke it, ends the
        // task without retiring anything.
        if (cancel.consume_change() || cancel.cancelled_or_closed()) {
            co_return;
        }
        const Clock::time_point now = clock->now();
        if (now >= local_deadline) {
            break;
        }
        auto sleep = std::chrono::duration_cast<std::chrono::nanoseconds>(local_deadline - now);
        // The timer only wakes the loop; the broker's clock decides. With 180 s left and a recheck
        // of 1 s, the task sleeps 1 s and reads the clock again.
        if (const auto recheck = clock->recheck()) {
            sleep = std::min<std::chrono::nanoseconds>(sleep, *recheck);
        }
        timer.expires_after(sleep);
        // The first side to finish cancels the other. as_tuple returns the timer's error as a
        // value, so a cancelled timer does not throw.
        co_await (cancel.wait_for_change()
                  || timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable)));
    }
    // Locked only now, so that a sleeping task does not keep the broker or the operation alive.
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (broker && op) {
        broker->retire(op, ExportPhase::Expired);
    }
}

template <typename Outcome>
void start_detached_retire(NativeExportBroker& broker, NativeCallFactory<Outcome> factory,
                           typename Delivery<Outcome>::Fallback fallback) {
    // The call has its own slot and does not use the operation's liveness test, because the
    // operation is being ended when this runs.
    NativeDeliveryPlan<Outcome> plan{
        broker.wait_deadline(broker.clock->now() + k_export_retire_limit),
        broker.slots,
        NativeCallSlots::Slot::Retire,
        always_live(),
        std::move(factory),
        std::move(fallback)};
    // Both halves on one strand, as a command's exchange has them.
    const asio::any_io_executor strand = export_executor();
    auto started = start_native_delivery(strand, std::move(plan));
    if (auto* wait = std::get_if<MobileWait<Outcome>>(&started)) {
        // The result is discarded: nobody waits for a retire.
        asio::co_spawn(
            strand,
            [](MobileWait<Outcome> retire) -> asio::awaitable<void> {
                // The wait is a parameter, so the coroutine frame owns it; a capture would die
                // with the temporary lambda.
                co_await wait_for_delivery(std::move(retire));
            }(std::move(*wait)),
            asio::detached);
    }
}

// The reason a failed wait retires an operation with.
ExportPhase end_of_failure(ExportCode code) {
    // Any code but these two becomes Failed, and retire may still record Unknown instead.
    switch (code) {
        case ExportCode::Expired:
            return ExportPhase::Expired;
        case ExportCode::Cancelled:
            return ExportPhase::Cancelled;
        default:
            return ExportPhase::Failed;
    }
}

}  // namespace

ExportMode export_mode_of(std::uint8_t value) {
    switch (value) {
        case 0:
            return ExportMode::Full;
        case 1:
            return ExportMode::CsvOnly;
        default:
            return ExportMode::Off;
    }
}

// The channel is not set here and stays null, so system_channel() answers Unsupported whatever the
// switches say.
NativeExportBroker::NativeExportBroker()
    : bridge(make_inert_native_bridge()),
      mode(ExportMode::Off),
      export_enabled(false),
      share_enabled(false),
      clock(steady_monotonic_clock()) {}

asio::any_io_executor export_executor() {
    return webhost::AsyncRuntime::instance().strand();
}

ExportResult<void> ensure_export_main_window(const webhost::Window& window) {
    // Only the label is tested; whether the window is in the foreground does not matter here.
    if (!is_main_window(window.label())) {
        return fail(invalid_request());
    }
    return {};
}

ExportResult<UuidBytes> check_export_id(std::string_view text) {
    if (auto bytes = parse_export_family_id(text)) {
        return *bytes;
    }
    return fail(invalid_request());
}

// A lock that cannot be had gives InvalidRequest, a null channel Unsupported. The caller gets its
// own shared reference, so the channel can be used after the lock is released.
ExportResult<std::shared_ptr<SystemExportChannel>> NativeExportBroker::system_channel() {
    auto locked = channel.lock();
    if (!locked) {
        return fail(invalid_request());
    }
    if (!**locked) {
        return fail(export_error(ExportCode::Unsupported));
    }
    return std::shared_ptr<SystemExportChannel>(**locked);
}

ExportResult<void> NativeExportBroker::ensure_export_enabled() {
    if (!export_enabled || mode == ExportMode::Off) {
        return fail(export_error(ExportCode::Unsupported));
    }
    QB_TRY(system_channel());
    return {};
}

ExportResult<void> NativeExportBroker::ensure_share_enabled() {
    // Share needs Full mode, so CsvOnly is refused here although ensure_export_enabled() lets it
    // through.
    if (!share_enabled || mode != ExportMode::Full) {
        return fail(export_error(ExportCode::Unsupported));
    }
    QB_TRY(system_channel());
    return {};
}

bool NativeExportBroker::exchange_in_flight() const {
    return slots->is_set(NativeCallSlots::Slot::Exchange);
}

ExportResult<ExportOperationRef> NativeExportBroker::begin(const UuidBytes& operation_id,
                                                           const ExportDocument& document,
                                                           ExportFamily family) {
    const auto system_now = bridge->monotonic_nanoseconds();
    if (!system_now) {
        return fail(export_error(ExportCode::Unavailable));
    }
    const Clock::time_point local_deadline = clock->now() + k_export_lifetime;
    const std::uint64_t t = *system_now;
    // Tested before the addition, which would otherwise wrap round to a deadline in the past.
    if (t > UINT64_MAX - k_export_system_lifetime_ns) {
        return fail(invalid_request());
    }
    constexpr std::uint64_t k_signed_max = INT64_MAX;
    // The largest system time taken in this mode is INT64_MAX minus 180,000,000,000. The sum
    // cannot wrap, because the test above has already passed.
    if (mode == ExportMode::CsvOnly && (t == 0 || t + k_export_system_lifetime_ns > k_signed_max)) {
        return fail(invalid_request());
    }
    auto op = std::make_shared<ExportOperation>(local_deadline, operation_id,
                                                t + k_export_system_lifetime_ns, document, family);
    ExportOperationRef replaced;
    {
        auto locked = current.lock();
        if (!locked) {
            return fail(invalid_request());
        }
        const ExportOperationRef& existing = **locked;
        // The deadline is tested as well as the flag, so an operation that has run out can be
        // replaced before its watcher has retired it.
        if (existing && existing->active.load() && clock->now() < existing->local_deadline) {
            return fail(export_error(ExportCode::Busy));
        }
        // An ended operation's exchange may still hold the slot, and a new operation must not
        // begin until it is free.
        if (exchange_in_flight()) {
            return fail(export_error(ExportCode::Busy));
        }
        replaced = std::exchange(**locked, op);
    }
    // Done after the lock on `current` is released: retire takes the state lock, and taking it
    // while holding this one would reverse the lock order and could deadlock.
    if (replaced) {
        retire(replaced, ExportPhase::Expired);
    }
    // The subscription is made here, before the operation is handed out, not when the task first
    // runs. The broker must be owned by a shared_ptr, or the weak reference is empty and the
    // watcher retires nothing.
    asio::co_spawn(
        export_executor(),
        watch_deadline(weak_from_this(), op, op->cancel_sender->subscribe(), local_deadline, clock),
        asio::detached);
    return op;
}

// Ids are compared as bytes, so either letter case matches. Neither activity nor deadlines are
// tested, so an ended operation is still found until another replaces it.
ExportResult<ExportOperationRef> NativeExportBroker::find(std::string_view operation_id,
                                                          std::string_view generation,
                                                          ExportFamily family) {
    QB_TRY_ASSIGN(const UuidBytes id, check_export_id(operation_id));
    QB_TRY_ASSIGN(const UuidBytes gen, check_export_id(generation));
    ExportOperationRef op;
    {
        auto locked = current.lock();
        if (!locked) {
            return fail(invalid_request(true));
        }
        // Copied so that the lock is not held while the family and key are compared.
        op = **locked;
    }
    if (!op || op->family != family) {
        return fail(invalid_request(true));
    }
    // An operation whose key is not recorded yet may already be known to the system side.
    const auto key = op->recorded_key();
    if (!key || *key != SystemKey{id, gen}) {
        return fail(invalid_request(true));
    }
    return op;
}

// Takes the lock on `current` itself, so a caller must not already hold it. A system clock that
// gives no time, or a lock that cannot be had, counts as not current.
bool NativeExportBroker::is_current(const ExportOperation& op) {
    if (!op.active.load() || clock->now() >= op.local_deadline) {
        return false;
    }
    const auto system_now = bridge->monotonic_nanoseconds();
    if (!system_now || *system_now >= op.system_deadline) {
        return false;
    }
    auto locked = current.lock();
    // Compares addresses, not ids, so an earlier operation begun with the same id does not pass.
    return locked && (**locked).get() == &op;
}

std::uint64_t NativeExportBroker::remaining_ms(const ExportOperation& op) {
    const auto system_now = bridge->monotonic_nanoseconds();
    std::uint64_t system_left = 0;
    if (system_now && *system_now < op.system_deadline) {
        // Rounds down: 1,999,999 ns left is 1 ms. With no system time, or at the deadline, it
        // stays 0, and so does the result.
        system_left = (op.system_deadline - *system_now) / 1'000'000;
    }
    const Clock::time_point now = clock->now();
    std::uint64_t local_left = 0;
    if (now < op.local_deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::nanoseconds>(op.local_deadline - now);
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        // Whole seconds and the rest are converted apart: 90.5 s gives 90 * 1000 + 500 = 90,500
        // ms.
        local_left = static_cast<std::uint64_t>(seconds.count()) * 1000
                     + static_cast<std::uint64_t>((left - seconds).count()) / 1'000'000;
    }
    return std::min(system_left, local_left);
}

void NativeExportBroker::retire(const ExportOperationRef& op, ExportPhase reason) {
    // Stopped before the lock is taken, so that the waits on it end while a holder works.
    op->stop();
    if (auto state = op->state.lock()) {
        ExportOperationState& s = **state;
        if (!is_final_phase(s.phase)) {
            // Once something may have gone out, a cancel or expiry cannot claim that nothing did,
            // so the phase becomes Unknown.
            op->enter_final(s, s.may_have_gone_out ? ExportPhase::Unknown : reason);
        }
    }
    // Runs after the state lock is released, and also when that lock could not be had or the phase
    // was already final.
    send_system_retire(op);
}

void NativeExportBroker::send_system_retire(const ExportOperationRef& op) {
    const auto key = op->recorded_key();
    // The key is tested first: without one the flag stays clear, so a later call can still send
    // the retire once a key is recorded. The exchange lets only one of several callers through.
    if (!key || op->retire_requested.exchange(true)) {
        return;
    }
    auto found = system_channel();
    if (!found) {
        return;
    }
    ExportRequest request = ExportRetireRequest{key_texts(*key)};
    std::shared_ptr<SystemExportChannel> system = std::move(found).value();
    // An export retire has no late answer to keep, hence the null fallback; a share retire passes
    // one below.
    if (op->family == ExportFamily::Export) {
        start_detached_retire<ExportCallOutcome>(
            *this,
            std::make_shared<
                const std::function<std::optional<asio::awaitable<ExportCallOutcome>>()>>(
                [system, request] { return system->start_export(request); }),
            nullptr);
        return;
    }
    // The commit step lets a compliant system side release its reservation within the retire's
    // own time.
    const Clock::time_point limit = clock->now() + k_export_retire_limit;
    std::weak_ptr<NativeExportBroker> weak_broker = weak_from_this();
    ShareCommitStep commit = [weak_broker, limit]() -> ExportResult<void> {
        // Refuses once the broker is gone or the 5 s are over, so a slow system side cannot commit
        // after the retire's time.
        auto owner = weak_broker.lock();
        if (!owner || owner->clock->now() >= limit) {
            return fail(export_error(ExportCode::Expired));
        }
        return {};
    };
    std::weak_ptr<ExportOperation> weak_op = op;
    start_detached_retire<ShareCallOutcome>(
        *this,
        std::make_shared<const std::function<std::optional<asio::awaitable<ShareCallOutcome>>()>>(
            [system, request, commit] { return system->start_share(request, commit); }),
        [weak_op](ShareCallOutcome outcome) {
            auto late = weak_op.lock();
            // Only a text outcome is recorded, and only while the operation still exists.
            if (const auto* text = std::get_if<std::string>(&outcome); late && text) {
                record_may_have_shared_text(*late, *text);
            }
        });
}

ExportError NativeExportBroker::expire(const ExportOperationRef& op) {
    retire(op, ExportPhase::Expired);
    return op->flagged(export_error(ExportCode::Expired));
}

ExportError NativeExportBroker::retire_after_wait_failure(const ExportOperationRef& op,
                                                          ExportError error) {
    // Busy leaves the operation as it is, so the command can be tried again.
    if (error.code != ExportCode::Busy) {
        retire(op, end_of_failure(error.code));
    }
    return op->flagged(error);
}

Deadline NativeExportBroker::wait_deadline(Clock::time_point broker_deadline) const {
    const Clock::time_point now = clock->now();
    // A deadline already past gives zero, so the wait ends at once. With the broker's clock at 100
    // s and a deadline of 105 s, the result is 5 s from now on the steady clock.
    const auto left = broker_deadline > now ? broker_deadline - now : Clock::duration::zero();
    return Clock::now() + left;
}

Clock::time_point NativeExportBroker::exchange_deadline(const ExportOperation& op,
                                                        std::chrono::nanoseconds limit) const {
    const auto capped = clock->now() + std::chrono::duration_cast<Clock::duration>(limit);
    // With 4 s of the operation left and a limit of 12 s, the exchange gets 4 s.
    return std::min(op.local_deadline, capped);
}

LivenessPredicate NativeExportBroker::liveness(const ExportOperationRef& op) {
    std::weak_ptr<NativeExportBroker> weak_broker = weak_from_this();
    std::weak_ptr<ExportOperation> weak_op = op;
    // Weak references keep a pending exchange from prolonging either object's life; when one is
    // gone the answer is false. Each call goes through is_current, so it must not be made while
    // holding the lock on `current`.
    return std::make_shared<const std::function<bool()>>([weak_broker, weak_op] {
        auto owner = weak_broker.lock();
        auto live = weak_op.lock();
        return owner && live && owner->is_current(*live);
    });
}

}  // namespace qb::core
