// Wait-for-delivery: how a broker asks the device's system side for something and waits for the
// answer without ever waiting past a deadline, and without losing an answer that comes too late.
// One native call is split in two halves that run at once: the task half checks that the
// operation is still live, runs the native call once and hands its outcome over as a Delivery;
// the waiting half waits for that Delivery, the deadline, or the operation to stop being live,
// re-checking every 5 ms and on every cancel signal. An outcome that nobody takes goes to the
// flavour's fallback, exactly once.
#pragma once

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "core/common/cancel_watch.hpp"
#include "core/common/monotonic_clock.hpp"
#include "core/common/native_bridge.hpp"
#include "core/common/one_shot.hpp"
#include "core/common/operation_handle.hpp"

namespace qb::core {

enum class Liveness : std::uint8_t { Cancelled = 1, Expired = 2, Live = 255 };

// How a wait ends without an outcome. Cancelled and Expired are the Liveness values passed on.
enum class WaitFailure : std::uint8_t { Busy = 0, Cancelled = 1, Expired = 2, Unavailable = 3 };

inline WaitFailure wait_failure_of(Liveness liveness) {
    return liveness == Liveness::Expired ? WaitFailure::Expired : WaitFailure::Cancelled;
}

// True while the operation is still the one the caller meant.
using LivenessPredicate = std::shared_ptr<const std::function<bool()>>;
LivenessPredicate always_live();

// Cancel, then deadline, then the predicate, then cancel and deadline again: a cancel or an
// expiry that happened while the predicate ran wins over its answer.
Liveness check_operation_liveness(const CancelReceiver& cancel, Deadline deadline,
                                  const LivenessPredicate& predicate,
                                  const MonotonicClock& clock = *steady_monotonic_clock());

// Broken invariants of this module stop the task that meets them; no input reaches them.
[[noreturn]] void broken_invariant(const char* message);

inline constexpr std::chrono::milliseconds k_wait_recheck{5};

template <typename Outcome>
class Delivery {
  public:
    using Fallback = std::function<void(Outcome)>;

    static Delivery failed(Liveness code) { return Delivery(code); }
    static Delivery delivered(Fallback fallback, Outcome outcome) {
        return Delivery(std::move(fallback), std::move(outcome));
    }

    Delivery(Delivery&& other) noexcept
        : m_code(other.m_code),
          m_outcome(std::move(other.m_outcome)),
          m_fallback(std::exchange(other.m_fallback, nullptr)),
          m_taken(other.m_taken) {
        other.m_outcome.reset();
    }
    Delivery& operator=(Delivery&&) = delete;
    Delivery(const Delivery&) = delete;
    Delivery& operator=(const Delivery&) = delete;
    // An outcome nobody took goes to the fallback; then the fallback is released.
    ~Delivery() {
        Fallback fallback = std::exchange(m_fallback, nullptr);
        if (m_outcome && fallback) {
            fallback(std::move(*m_outcome));
        }
    }

    // Set for the Failed form.
    std::optional<Liveness> failure() const { return m_code; }

    // Releases the fallback without calling it and moves the outcome out.
    Outcome take() {
        if (m_taken || !m_outcome) {
            broken_invariant("delivery is consumed once");
        }
        m_fallback = nullptr;
        m_taken = true;
        Outcome outcome = std::move(*m_outcome);
        m_outcome.reset();
        return outcome;
    }

  private:
    explicit Delivery(Liveness code) : m_code(code) {}
    Delivery(Fallback fallback, Outcome outcome)
        : m_outcome(std::move(outcome)), m_fallback(std::move(fallback)) {}

    std::optional<Liveness> m_code;
    std::optional<Outcome> m_outcome;
    Fallback m_fallback;
    bool m_taken = false;
};

// Creates the native call when called (at most once per task); nothing when the system side has
// no call to start.
template <typename Outcome>
using NativeCallFactory =
    std::shared_ptr<const std::function<std::optional<asio::awaitable<Outcome>>()>>;

// What one place that starts a native delivery decides (its flavour).
template <typename Outcome>
struct NativeDeliveryPlan {
    Deadline deadline;
    std::shared_ptr<NativeCallSlots> slots;
    NativeCallSlots::Slot slot = NativeCallSlots::Slot::Exchange;
    LivenessPredicate predicate;
    NativeCallFactory<Outcome> factory;
    typename Delivery<Outcome>::Fallback fallback;  // may be empty: an untaken outcome is dropped
    ClockSource clock = steady_monotonic_clock();   // the deadline is read from it
    // Whether a call that never ends gives its slot up at the deadline; otherwise the slot stays
    // held until the call ends, so that no second call of the slot reaches the system side
    // while the first may still run there.
    bool release_slot_at_deadline = false;
};

namespace detail {

template <typename Outcome>
struct MobileWaitTask {
    Deadline deadline;
    std::optional<NativeCallSlots::Guard> slot;
    std::optional<NativeCallFactory<Outcome>> factory;
    CancelReceiver cancel;
    LivenessPredicate predicate;
    OneShotSender<Delivery<Outcome>> sender;
    typename Delivery<Outcome>::Fallback fallback;
    ClockSource clock;
    bool release_slot_at_deadline = false;
};

// The native call runs in a task of its own, so that the task half can stop waiting for a call
// that never ends: a late outcome that finds the channel closed goes to the fallback.
template <typename Outcome>
asio::awaitable<void> run_native_call(asio::awaitable<Outcome> pending,
                                      OneShotSender<Outcome> sender,
                                      typename Delivery<Outcome>::Fallback fallback) {
    Outcome outcome = co_await std::move(pending);
    if (auto late = sender.send(std::move(outcome)); late && fallback) {
        fallback(std::move(*late));
    }
}

// GCC 12 at -O2 pairs the coroutine frame's sized delete with the wrong allocation function and
// reports a mismatch that is not there (the frame's own operator new and delete are a pair).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
template <typename Outcome>
asio::awaitable<void> run_mobile_wait_task(MobileWaitTask<Outcome> task) {
    using namespace asio::experimental::awaitable_operators;
    const MonotonicClock& clock = *task.clock;
    Liveness liveness = check_operation_liveness(task.cancel, task.deadline, task.predicate, clock);
    if (liveness != Liveness::Live) {
        task.slot.reset();
        task.sender.send(Delivery<Outcome>::failed(liveness));
        co_return;
    }
    if (!task.factory) {
        broken_invariant("factory runs once");
    }
    NativeCallFactory<Outcome> factory = std::move(*task.factory);
    task.factory.reset();
    liveness = check_operation_liveness(task.cancel, task.deadline, task.predicate, clock);
    if (liveness != Liveness::Live) {
        factory.reset();
        task.slot.reset();
        task.sender.send(Delivery<Outcome>::failed(liveness));
        co_return;
    }
    // From here the native call runs to its end: the cancel signal is not watched meanwhile. Its
    // slot is held until it ends (or, where the plan says so, the deadline passes).
    std::optional<asio::awaitable<Outcome>> pending = (*factory)();
    if (!pending) {
        factory.reset();
        task.slot.reset();
        co_return;  // nothing delivered: the waiting half sees the channel closed
    }
    auto [call_sender, call_receiver] = new_one_shot<Outcome>();
    asio::co_spawn(co_await asio::this_coro::executor,
                   run_native_call(std::move(*pending), std::move(call_sender), task.fallback),
                   asio::detached);
    pending.reset();
    if (task.release_slot_at_deadline) {
        co_await (call_receiver.wait() || clock.sleep_until(task.deadline));
    } else {
        co_await call_receiver.wait();
    }
    std::optional<Outcome> outcome = call_receiver.close_taking();
    factory.reset();
    task.slot.reset();
    if (!outcome) {
        co_return;  // past the deadline: the waiting half has ended with expired
    }
    auto delivery = Delivery<Outcome>::delivered(std::move(task.fallback), std::move(*outcome));
    if (check_operation_liveness(task.cancel, task.deadline, task.predicate, clock)
        == Liveness::Live) {
        // A closed channel gives the delivery back; dropping it passes the outcome on.
        task.sender.send(std::move(delivery));
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace detail

template <typename Outcome>
class MobileWait {
  public:
    using Result = std::variant<Outcome, WaitFailure>;

    MobileWait(CancelReceiver cancel, LivenessPredicate predicate,
               OneShotReceiver<Delivery<Outcome>> delivery, std::unique_ptr<CancelSender> sender,
               Deadline deadline, ClockSource clock, asio::any_io_executor executor)
        : m_cancel(std::move(cancel)),
          m_predicate(std::move(predicate)),
          m_delivery(std::move(delivery)),
          m_sender(std::move(sender)),
          m_deadline(deadline),
          m_clock(std::move(clock)),
          m_executor(std::move(executor)) {}
    MobileWait(MobileWait&&) noexcept = default;
    MobileWait& operator=(MobileWait&&) = delete;
    MobileWait(const MobileWait&) = delete;
    MobileWait& operator=(const MobileWait&) = delete;
    // However the wait ends, also when it is dropped unfinished: the cancel signal goes out and
    // the channel is closed, so a late outcome reaches the fallback instead.
    ~MobileWait() {
        if (m_sender) {
            m_sender->send_cancel();
            m_delivery.close();
            m_sender.reset();
        }
    }

    asio::awaitable<Result> run() {
        using namespace asio::experimental::awaitable_operators;
        const auto token = asio::experimental::as_tuple(asio::use_awaitable);
        asio::steady_timer tick(m_executor);
        for (;;) {
            // Counted as seen before the test, so that a cancel from now on ends the wait below.
            m_cancel.consume_change();
            const Liveness liveness =
                check_operation_liveness(m_cancel, m_deadline, m_predicate, *m_clock);
            if (liveness != Liveness::Live) {
                co_return wait_failure_of(liveness);
            }
            tick.expires_after(k_wait_recheck);
            co_await (m_cancel.wait_for_change() || m_clock->sleep_until(m_deadline)
                      || m_delivery.wait() || tick.async_wait(token));
            // Whatever woke the wait, the branches are taken in this fixed order.
            if (m_cancel.consume_change()) {
                continue;
            }
            if (m_clock->passed(m_deadline)) {
                co_return WaitFailure::Expired;
            }
            if (m_delivery.ready()) {
                co_return take_delivery();
            }
        }
    }

  private:
    Result take_delivery() {
        auto polled = m_delivery.poll();
        auto* delivery = std::get_if<Delivery<Outcome>>(&polled);
        if (delivery == nullptr) {
            return WaitFailure::Unavailable;
        }
        if (const auto code = delivery->failure()) {
            return wait_failure_of(*code);
        }
        const Liveness liveness =
            check_operation_liveness(m_cancel, m_deadline, m_predicate, *m_clock);
        if (liveness != Liveness::Live) {
            return wait_failure_of(liveness);  // `polled` goes, and the outcome to the fallback
        }
        return delivery->take();
    }

    CancelReceiver m_cancel;
    LivenessPredicate m_predicate;
    OneShotReceiver<Delivery<Outcome>> m_delivery;
    std::unique_ptr<CancelSender> m_sender;
    Deadline m_deadline;
    ClockSource m_clock;
    asio::any_io_executor m_executor;  // the 5 ms tick's
};

// Starts a native delivery: a fresh cancel watch, one liveness test, the claim of the plan's
// slot, the one-shot channel and the task half, spawned on `executor`. The caller then waits
// with wait_for_delivery(), inline or as a task of its own.
template <typename Outcome>
std::variant<MobileWait<Outcome>, WaitFailure> start_native_delivery(
    const asio::any_io_executor& executor, NativeDeliveryPlan<Outcome> plan) {
    auto [sender, receiver] = new_cancel_watch();
    const Liveness liveness =
        check_operation_liveness(receiver, plan.deadline, plan.predicate, *plan.clock);
    if (liveness != Liveness::Live) {
        return wait_failure_of(liveness);
    }
    auto slot = NativeCallSlots::claim(plan.slots, plan.slot);
    if (!slot) {
        return WaitFailure::Busy;
    }
    auto [delivery_sender, delivery_receiver] = new_one_shot<Delivery<Outcome>>();
    detail::MobileWaitTask<Outcome> task{plan.deadline,
                                         std::move(slot),
                                         std::move(plan.factory),
                                         sender->subscribe(),
                                         plan.predicate,
                                         std::move(delivery_sender),
                                         std::move(plan.fallback),
                                         plan.clock,
                                         plan.release_slot_at_deadline};
    asio::co_spawn(executor, detail::run_mobile_wait_task(std::move(task)), asio::detached);
    return MobileWait<Outcome>(std::move(receiver), std::move(plan.predicate),
                               std::move(delivery_receiver), std::move(sender), plan.deadline,
                               std::move(plan.clock), executor);
}

template <typename Outcome>
asio::awaitable<typename MobileWait<Outcome>::Result> wait_for_delivery(MobileWait<Outcome> wait) {
    co_return co_await wait.run();
}

}  // namespace qb::core
