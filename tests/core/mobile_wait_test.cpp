// The cancel watch and wait-for-delivery: which half ends how, and where an outcome that nobody
// takes goes. Native calls are played by timers, since this platform has no system side.
#include <gtest/gtest.h>

#include <asio/use_future.hpp>
#include <atomic>
#include <future>

#include "core/common/native_mobile_wait.hpp"
#include "webhost/runtime.hpp"

namespace qb::core {
namespace {

using namespace std::chrono_literals;

// The test thread blocks on futures while the coroutines run on this shared executor, so none of
// them may depend on the test thread to make progress.
asio::any_io_executor runtime() {
    return webhost::AsyncRuntime::instance().executor();
}

// Waits with a bound so that a lost wake-up shows as a failure and not as a hung run. It takes the
// future by reference but consumes it, so each future can be passed once.
template <typename T>
T get(std::future<T>& future) {
    if (future.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "timed out";
        // There is no T to return after a timeout, and the pending coroutine may still use objects
        // of the test's frame, so the process stops here.
        std::abort();
    }
    return future.get();
}

// The timer and both parameters live in the coroutine's frame, so the call needs nothing from its
// caller once it has started.
asio::awaitable<int> native_call(std::chrono::milliseconds delay, int value) {
    asio::steady_timer timer(runtime(), delay);
    co_await timer.async_wait(asio::use_awaitable);
    co_return value;
}

// clang-analyzer loses track of the std::function objects and coroutine frames that these tests
// hand to Asio and reports them as leaked; LeakSanitizer runs the same tests and finds none.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)

// A system side whose calls take `delay` and answer `value`; counts the calls it starts. Its
// state outlives the test, since a call that nobody waits for any more still runs to its end.
struct FakeSystem {
    struct Shared {
        std::chrono::milliseconds delay{10};
        int value = 7;
        std::atomic<int> started{0};
        // A promise accepts one value and throws on a second, so the fallback sets it on its first
        // run only. The counter beside it goes on counting, which is how a second run would show.
        std::promise<int> fallback_got;
        std::atomic<int> fallbacks{0};
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Lets a test write system->delay for the shared state. The factory reads delay and value when
    // the call starts, so they have to be set before the delivery is started.
    Shared* operator->() const { return shared.get(); }

    NativeCallFactory<int> factory() const {
        // The closure holds its own shared pointer, so the counters and the promise stay valid
        // after the FakeSystem is gone.
        return std::make_shared<const std::function<std::optional<asio::awaitable<int>>()>>(
            [shared = shared]() -> std::optional<asio::awaitable<int>> {
                // Counted when the factory is asked for a call, before the coroutine runs, so a
                // count of zero proves that the system side was not asked at all.
                ++shared->started;
                return native_call(shared->delay, shared->value);
            });
    }
    Delivery<int>::Fallback fallback() const {
        return [shared = shared](int outcome) {
            // fetch_add returns the count before the addition, so exactly one caller sees 0 and
            // sets the promise, even if two run at once.
            if (shared->fallbacks.fetch_add(1) == 0) {
                shared->fallback_got.set_value(outcome);
            }
        };
    }
    // The deadline is counted from the making of the plan, not from the start of the delivery.
    // Tests that need another slot or deadline change the returned plan before they hand it over.
    NativeDeliveryPlan<int> plan(std::shared_ptr<NativeCallSlots> slots,
                                 LivenessPredicate predicate = always_live(),
                                 std::chrono::milliseconds lifetime = 2000ms) const {
        return NativeDeliveryPlan<int>{
            Clock::now() + lifetime, std::move(slots), NativeCallSlots::Slot::Exchange,
            std::move(predicate),    factory(),        fallback()};
    }
};

// Takes the waiting half by value, so it is used up here and cannot be waited for twice. The
// calling thread blocks until the result is there.
MobileWait<int>::Result wait(MobileWait<int> waiting) {
    auto future =
        asio::co_spawn(runtime(), wait_for_delivery(std::move(waiting)), asio::use_future);
    return get(future);
}

// Stops early when the watch closes: the result is true if all the changes were seen and false if
// the sender went first. Each coroutine has its own copy of the receiver, so two can wait on one
// watch.
asio::awaitable<bool> next_change(CancelReceiver receiver, int changes) {
    bool open = true;
    for (int i = 0; i < changes && open; ++i) {
        open = co_await receiver.changed();
    }
    co_return open;
}

TEST(CancelWatch, a_send_wakes_waiters_and_a_dropped_sender_closes_the_watch) {
    auto [sender, receiver] = new_cancel_watch();
    auto woken = asio::co_spawn(runtime(), next_change(receiver, 1), asio::use_future);
    // The second change it waits for is the close.
    auto closed = asio::co_spawn(runtime(), next_change(receiver, 2), asio::use_future);
    // Gives both coroutines time to reach their wait, so that the send wakes waiters and is not
    // merely found already made.
    std::this_thread::sleep_for(20ms);
    sender->send_cancel();
    EXPECT_TRUE(get(woken));
    EXPECT_TRUE(receiver.value());
    sender.reset();
    EXPECT_FALSE(get(closed));
    EXPECT_TRUE(receiver.closed());
}

TEST(Liveness, a_cancel_or_expiry_during_the_predicate_wins_over_its_answer) {
    auto [sender, receiver] = new_cancel_watch();
    const Deadline later = Clock::now() + 10s;
    EXPECT_EQ(check_operation_liveness(receiver, later, always_live()), Liveness::Live);
    const auto not_current = std::make_shared<const std::function<bool()>>([] { return false; });
    EXPECT_EQ(check_operation_liveness(receiver, later, not_current), Liveness::Cancelled);
    // A deadline equal to the present moment already counts as passed.
    EXPECT_EQ(check_operation_liveness(receiver, Clock::now(), always_live()), Liveness::Expired);
    // This predicate cancels the operation and then answers true. Cancelled is expected, so the
    // watch must be looked at again after the predicate has run. It comes last because the cancel
    // stays on the shared receiver for any later check.
    const auto cancels = std::make_shared<const std::function<bool()>>([&sender = sender] {
        sender->send_cancel();
        return true;
    });
    EXPECT_EQ(check_operation_liveness(receiver, later, cancels), Liveness::Cancelled);
}

TEST(Delivery, an_untaken_outcome_reaches_the_fallback_exactly_once) {
    int calls = 0;
    int seen = 0;
    const auto fallback = [&](int outcome) {
        ++calls;
        seen = outcome;
    };
    { auto untaken = Delivery<int>::delivered(fallback, 5); }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, 5);
    {
        auto taken = Delivery<int>::delivered(fallback, 6);
        // Taking the outcome hands over responsibility for it: a second take throws, and the
        // destructor no longer calls the fallback, so the count stays at the 1 of the untaken
        // delivery above.
        EXPECT_EQ(taken.take(), 6);
        EXPECT_THROW(taken.take(), std::logic_error);
    }
    EXPECT_EQ(calls, 1);
    { auto failed = Delivery<int>::failed(Liveness::Expired); }
    EXPECT_EQ(calls, 1);
}

TEST(NativeCallSlots, one_call_per_slot_and_owner_at_a_time) {
    auto slots = std::make_shared<NativeCallSlots>();
    // A claim holds its slot for as long as the returned object lives. The unnamed Retire claim
    // below is therefore given back at the end of its own statement, while this one lasts until
    // the reset.
    auto exchange = NativeCallSlots::claim(slots, NativeCallSlots::Slot::Exchange);
    ASSERT_TRUE(exchange);
    EXPECT_FALSE(NativeCallSlots::claim(slots, NativeCallSlots::Slot::Exchange));
    EXPECT_TRUE(NativeCallSlots::claim(slots, NativeCallSlots::Slot::Retire));
    exchange.reset();
    EXPECT_FALSE(slots->is_set(NativeCallSlots::Slot::Exchange));
    EXPECT_TRUE(NativeCallSlots::claim(slots, NativeCallSlots::Slot::Exchange));
}

TEST(WaitForDelivery, a_live_operation_gets_the_outcome_and_the_fallback_stays_unused) {
    FakeSystem system;
    auto started =
        start_native_delivery(runtime(), system.plan(std::make_shared<NativeCallSlots>()));
    // Checked first because std::get throws when the variant holds the failure instead.
    ASSERT_TRUE(std::holds_alternative<MobileWait<int>>(started));
    const auto result = wait(std::move(std::get<MobileWait<int>>(started)));
    ASSERT_TRUE(std::holds_alternative<int>(result));
    EXPECT_EQ(std::get<int>(result), 7);
    EXPECT_EQ(system->fallbacks.load(), 0);
}

TEST(WaitForDelivery, an_operation_no_longer_current_never_calls_the_system_side) {
    FakeSystem system;
    auto asked = std::make_shared<std::atomic<int>>(0);
    // Current for the start's own test only.
    const auto predicate =
        std::make_shared<const std::function<bool()>>([asked] { return asked->fetch_add(1) == 0; });
    auto started = start_native_delivery(
        runtime(), system.plan(std::make_shared<NativeCallSlots>(), predicate));
    ASSERT_TRUE(std::holds_alternative<MobileWait<int>>(started));
    const auto result = wait(std::move(std::get<MobileWait<int>>(started)));
    EXPECT_EQ(std::get<WaitFailure>(result), WaitFailure::Cancelled);
    // Leaves time for a wrongly started call to show in the counter before it is read.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(system->started.load(), 0);
}

TEST(WaitForDelivery, a_deadline_already_passed_fails_at_the_start) {
    FakeSystem system;
    auto plan = system.plan(std::make_shared<NativeCallSlots>());
    // Expiry is found by the start itself, which returns the failure in place of a waiting half
    // and leaves the factory unused.
    plan.deadline = Clock::now();
    auto started = start_native_delivery(runtime(), std::move(plan));
    ASSERT_TRUE(std::holds_alternative<WaitFailure>(started));
    EXPECT_EQ(std::get<WaitFailure>(started), WaitFailure::Expired);
    EXPECT_EQ(system->started.load(), 0);
}

TEST(WaitForDelivery, a_late_outcome_goes_to_the_fallback_once_and_is_never_delivered) {
    FakeSystem system;
    system->delay = 150ms;
    auto started = start_native_delivery(
        runtime(), system.plan(std::make_shared<NativeCallSlots>(), always_live(), 40ms));
    const auto result = wait(std::move(std::get<MobileWait<int>>(started)));
    EXPECT_EQ(std::get<WaitFailure>(result), WaitFailure::Expired);
    auto late = system->fallback_got.get_future();
    EXPECT_EQ(get(late), 7);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(system->fallbacks.load(), 1);
}

TEST(WaitForDelivery, a_bridge_without_a_system_side_leaves_the_wait_unavailable) {
    const auto bridge = make_inert_native_bridge();
    EXPECT_FALSE(bridge->monotonic_nanoseconds());
    NativeDeliveryPlan<NativeRecord> plan{
        Clock::now() + 2s,
        std::make_shared<NativeCallSlots>(),
        NativeCallSlots::Slot::Retire,
        always_live(),
        std::make_shared<const std::function<std::optional<PendingNativeCall>()>>(
            [bridge] { return bridge->start_call(NativeRecord::object()); }),
        nullptr};
    // The start still succeeds here. That the bridge offers no call is found out later and reaches
    // the caller as the result of the wait. No fallback is needed because no outcome can arrive.
    auto started = start_native_delivery(runtime(), std::move(plan));
    auto future = asio::co_spawn(
        runtime(), wait_for_delivery(std::move(std::get<MobileWait<NativeRecord>>(started))),
        asio::use_future);
    const auto result = get(future);
    EXPECT_EQ(std::get<WaitFailure>(result), WaitFailure::Unavailable);
}

TEST(WaitForDelivery, a_second_exchange_of_one_owner_is_busy_until_the_first_call_ends) {
    FakeSystem system;
    system->delay = 100ms;
    const auto slots = std::make_shared<NativeCallSlots>();
    auto first = start_native_delivery(runtime(), system.plan(slots));
    ASSERT_TRUE(std::holds_alternative<MobileWait<int>>(first));
    // The second start is refused at once and not queued. A Retire call of the same owner goes
    // through, since each slot is claimed separately.
    auto second = start_native_delivery(runtime(), system.plan(slots));
    ASSERT_TRUE(std::holds_alternative<WaitFailure>(second));
    EXPECT_EQ(std::get<WaitFailure>(second), WaitFailure::Busy);
    auto retire_plan = system.plan(slots);
    retire_plan.slot = NativeCallSlots::Slot::Retire;
    auto retire = start_native_delivery(runtime(), std::move(retire_plan));
    EXPECT_TRUE(std::holds_alternative<MobileWait<int>>(retire));
    EXPECT_EQ(std::get<int>(wait(std::move(std::get<MobileWait<int>>(first)))), 7);
    // The slot has to be free by the time the result is delivered, or a caller that starts its
    // next exchange straight away would be told Busy.
    EXPECT_FALSE(slots->is_set(NativeCallSlots::Slot::Exchange));
    EXPECT_TRUE(std::holds_alternative<MobileWait<int>>(
        start_native_delivery(runtime(), system.plan(slots))));
}

TEST(WaitForDelivery, a_waiting_half_dropped_early_sends_the_late_outcome_to_the_fallback) {
    FakeSystem system;
    system->delay = 50ms;
    auto started =
        start_native_delivery(runtime(), system.plan(std::make_shared<NativeCallSlots>()));
    {
        MobileWait<int> dropped = std::move(std::get<MobileWait<int>>(started));
        const auto begun = Clock::now();
        // The half may be dropped only after the call has begun: a call that never starts has no
        // outcome, and the fallback waited for below would not run. The 5 s bound keeps a missing
        // start from looping for ever.
        while (system->started.load() == 0 && Clock::now() - begun < 5s) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_EQ(system->started.load(), 1);
    }
    auto late = system->fallback_got.get_future();
    EXPECT_EQ(get(late), 7);
}

// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

}  // namespace
}  // namespace qb::core
