// The LAN scopes' retires against a scripted system side and a clock that moves only when the
// test says: what a cancelled or dropped discovery retires, in which order and how often, what
// a busy slot and a call that never ends do, and what a wire reply in time or late records.
#include <gtest/gtest.h>

#include <thread>

#include "core/lan/native_lan.hpp"
#include "platform/web_window_headless.hpp"
#include "tests/support/scripted_native_bridge.hpp"
#include "webhost/runtime.hpp"

namespace qb::core {
namespace {

using namespace std::chrono_literals;
using testing::ManualClock;
using testing::ScriptedNativeBridge;
using webhost::Json;

// Exercises the retire paths of the Android and iOS scopes directly, without an application or
// command dispatch. A lease is retired by an explicit call, by a cancel through the broker or by
// losing its last reference; a detached task then takes the scope's retire slot and calls the
// scripted bridge. Because that work runs on other threads, expected effects are polled for in
// real time, while deadlines follow the manual clock. Tests that hold a call wait until it has
// reached the bridge before they move the clock or release it.
constexpr const char* k_operation = "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f";
constexpr const char* k_generation = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
// Differs from both ids above, so a reply that carries k_operation in the ticket's place can stand
// for an answer to some other request.
constexpr const char* k_ticket = "0d1e2f3a-4b5c-4d6e-af80-91a2b3c4d5e6";

// Waits for something that detached tasks do; fails after a bound that only a hang reaches.
bool eventually(const std::function<bool()>& done) {
    // 10,000 rounds with a sleep of 1 ms give at least 10 seconds. This is real time, so it passes
    // even while the manual clock stands still.
    for (int i = 0; i < 10'000; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    // One more look, for a change that came during the last sleep.
    return done();
}

// Filling the key with one byte gives each lease a recognisable key of its own, so a recorded call
// can be traced to the lease that caused it.
LeaseKey key_of(std::uint8_t fill) {
    LeaseKey key{};
    key.fill(fill);
    return key;
}

// Takes the key text from the request builder itself. The tests thus check whose key was sent, not
// how a key is written.
std::string hex_key(std::uint8_t fill) {
    return scope_retire_request(key_of(fill))["key"];
}

// The operation may be null. The record a request is compared by does not depend on it, which is
// why a test can build the expected record without one.
AndroidWireRequest wire_request(const std::shared_ptr<LanOperation>& operation) {
    AndroidWireRequest wire;
    wire.operation = operation;
    wire.stage = WireStage::Cancel;
    wire.operation_id = *parse_uuid(k_operation);
    wire.generation = *parse_uuid(k_generation);
    wire.ticket = *parse_uuid(k_ticket);
    return wire;
}

// Answers exactly the request built above: same key, ticket and stage. Passing another ticket
// breaks the match while the rest stays valid.
std::string wire_reply(bool job_may_have_started, const char* ticket = k_ticket) {
    return Json{{"version", 1},
                {"key", {{"operationID", k_operation}, {"generation", k_generation}}},
                {"ticket", ticket},
                {"stage", "cancel"},
                {"result", "ok"},
                {"jobMayHaveStarted", job_may_have_started},
                {"payload", {{"cancelled", true}}}}
        .dump();
}

class ScopeRetireTest : public ::testing::Test {
  protected:
    ScopeRetireTest() {
        m_android->bridge = m_android_bridge;
        // Android calls and notices go to separate bridges, whereas the iOS bridge set below
        // records both. Tests must therefore look for iOS notices on m_ios_bridge.
        m_android->notices = m_android_notices;
        m_android->clock = m_clock;
        m_android->runtime.serve_with(webhost::AsyncRuntime::instance().executor());
        m_ios->bridge = m_ios_bridge;
        m_ios->clock = m_clock;
        m_ios->runtime.serve_with(webhost::AsyncRuntime::instance().executor());
        // The cancel helper acts for the window "main", so a window with that label has to exist.
        platform::WindowSpec spec;
        spec.label = "main";
        EXPECT_TRUE(m_system.create_window(spec));
    }
    ~ScopeRetireTest() override {
        // Nothing the test held back may stay held after it.
        m_android_bridge->release();
        m_ios_bridge->release();
        // One hour is far beyond the 500 ms deadlines in these tests, so a wait still running on
        // the clock ends.
        m_clock->advance(1h);
    }

    // The notice carries the same number as the key: lease 1 sends the notice 1. Without a wire
    // request the retire is a plain call of kind 2; with one, the wire call is made instead.
    std::shared_ptr<AndroidScopeLease> android_lease(
        std::uint8_t fill, std::optional<AndroidWireRequest> wire = std::nullopt) {
        return std::make_shared<AndroidScopeLease>(m_android, key_of(fill), Json{{"notice", fill}},
                                                   std::move(wire));
    }
    std::shared_ptr<IosScopeLease> ios_lease(std::uint8_t fill) {
        return std::make_shared<IosScopeLease>(m_ios, key_of(fill), Json{{"notice", fill}});
    }
    // The slot is cleared by the detached task some time after the call ends, so a single look
    // could come too early.
    bool retire_slot_clear(const std::shared_ptr<NativeCallSlots>& slots) {
        return eventually([&] { return !slots->is_set(NativeCallSlots::Slot::Retire); });
    }

    // The result has three outcomes: true when a discovery was cancelled, false when none matches
    // the two ids, and an error when an id is refused or the state cannot be locked.
    Result<bool, LanError> cancel(std::string_view operation_id = k_operation,
                                  std::string_view generation = k_generation) {
        return native_lan_cancel(webhost::Window("main", m_system), m_broker, operation_id,
                                 generation);
    }

    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedNativeBridge> m_android_bridge =
        std::make_shared<ScriptedNativeBridge>(m_clock);
    std::shared_ptr<ScriptedNativeBridge> m_android_notices =
        std::make_shared<ScriptedNativeBridge>(m_clock);
    std::shared_ptr<ScriptedNativeBridge> m_ios_bridge =
        std::make_shared<ScriptedNativeBridge>(m_clock);
    std::shared_ptr<AndroidScope> m_android = std::make_shared<AndroidScope>();
    std::shared_ptr<IosScope> m_ios = std::make_shared<IosScope>();
    // Built from the two scopes, so it has to stay below them. It shares them with the fixture,
    // and settings made in the constructor body apply to it as well.
    NativeLanBroker m_broker{m_android, m_ios};
    platform::HeadlessWindowSystem m_system;
};

TEST_F(ScopeRetireTest, a_cancelled_discovery_retires_both_leases_within_500_ms) {
    auto guard = std::make_shared<LanScopeGuard>(k_operation, k_generation);
    guard->set_android_lease(android_lease(1));
    guard->set_ios_lease(ios_lease(2));
    (**m_broker.state().lock()).discovery = LanDiscovery{{{"scanner"}}, "note", guard, {}};
    // Leaves the discovery as the guard's last holder, so the test does not keep the leases alive
    // past the cancel.
    guard.reset();

    // Another key, or none of the discovery's, changes nothing.
    EXPECT_FALSE(*cancel(k_operation, "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6e"));
    // An upper-case spelling is an error and not merely a mismatch, and the discovery must survive
    // it.
    EXPECT_EQ(cancel("6F1C2A52-3C4E-4B7A-9D2E-1A2B3C4D5E6F").error().code, "INVALID_OPERATION");
    EXPECT_TRUE((**m_broker.state().lock()).discovery);

    // The fake clock stands still: both retires run inside their 500 ms, however slow the run.
    EXPECT_TRUE(*cancel());
    // The discovery is gone as soon as cancel returns, although the retires themselves run on
    // other threads and are waited for next.
    EXPECT_FALSE((**m_broker.state().lock()).discovery);
    ASSERT_TRUE(m_android_bridge->wait_for_calls(1));
    ASSERT_TRUE(m_ios_bridge->wait_for_calls(1));
    // The whole list is compared, so a second call or one with the other lease's key would fail
    // here.
    EXPECT_EQ(m_android_bridge->calls(), (std::vector<Json>{{{"kind", 2}, {"key", hex_key(1)}}}));
    EXPECT_EQ(m_ios_bridge->calls(), (std::vector<Json>{{{"kind", 2}, {"key", hex_key(2)}}}));
    EXPECT_EQ(m_android_notices->notices(), (std::vector<Json>{{{"notice", 1}}}));
    EXPECT_EQ(m_ios_bridge->notices(), (std::vector<Json>{{{"notice", 2}}}));
    EXPECT_TRUE(retire_slot_clear(m_android->slots));
    EXPECT_TRUE(retire_slot_clear(m_ios->slots));
    EXPECT_FALSE(*cancel());
    // Nothing is retired twice, also not when the last references go.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_android_bridge->calls().size() + m_ios_bridge->calls().size(), 2U);
}

TEST_F(ScopeRetireTest, two_leases_of_one_scope_both_retire_though_they_meet_a_busy_slot) {
    // Keeps the first call open, so the second retire of the same scope is sure to find the slot
    // taken.
    m_android_bridge->set_calls(ScriptedNativeBridge::Calls::Hold);
    {
        // The guard and its leases go at the end of this block while the first call is still held.
        // The waiting second retire must therefore outlive the objects that asked for it.
        LanScopeGuard guard(k_operation, k_generation);
        guard.set_android_lease(android_lease(1));
        // The guard's extra slot takes one entry: the first offer succeeds, and the second is
        // refused while the slot is filled.
        EXPECT_TRUE(guard.set_slot(android_lease(3)));
        EXPECT_FALSE(guard.set_slot(std::make_shared<LanLocalJob>()));
        retire_lan_scopes(guard);
        EXPECT_TRUE(guard.cancelled());
    }
    // The first holds slot 1; the second waits for it rather than being lost.
    ASSERT_TRUE(m_android_bridge->wait_for_calls(1));
    // Polling cannot show that something does not happen. The short real pause gives a wrong
    // second call time to appear.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(m_android_bridge->calls().size(), 1U);
    m_android_bridge->release();
    ASSERT_TRUE(m_android_bridge->wait_for_calls(2));
    // The Android lease is retired ahead of the one in the extra slot, so key 1 comes before key
    // 3.
    EXPECT_EQ(m_android_bridge->calls(), (std::vector<Json>{{{"kind", 2}, {"key", hex_key(1)}},
                                                            {{"kind", 2}, {"key", hex_key(3)}}}));
    EXPECT_TRUE(m_android_notices->wait_for_notices(2));
    EXPECT_TRUE(retire_slot_clear(m_android->slots));
}

TEST_F(ScopeRetireTest, a_local_job_in_the_slot_is_stopped) {
    // The test keeps its own reference, so the flag can still be read after the guard is gone.
    auto job = std::make_shared<LanLocalJob>();
    {
        LanScopeGuard guard(k_operation, k_generation);
        EXPECT_TRUE(guard.set_slot(job));
    }  // the last reference retires
    EXPECT_TRUE(job->stop.load());
}

// Each lease is asked three times, twice by call and once by its destructor, and must still
// produce a single call and a single notice.
TEST_F(ScopeRetireTest, retiring_a_lease_twice_starts_one_call_and_sends_one_notice) {
    {
        auto ios = ios_lease(4);
        retire_ios_scope(*ios);
        retire_ios_scope(*ios);
        auto android = android_lease(5);
        retire_android_scope(*android);
        retire_android_scope(*android);
    }  // and once more as they go
    ASSERT_TRUE(m_ios_bridge->wait_for_calls(1));
    ASSERT_TRUE(m_android_bridge->wait_for_calls(1));
    // The counts are taken once both slots are clear, when the calls that did start have run their
    // course.
    EXPECT_TRUE(retire_slot_clear(m_ios->slots));
    EXPECT_TRUE(retire_slot_clear(m_android->slots));
    EXPECT_EQ(m_ios_bridge->calls().size(), 1U);
    EXPECT_EQ(m_ios_bridge->notices().size(), 1U);
    EXPECT_EQ(m_android_bridge->calls().size(), 1U);
    EXPECT_EQ(m_android_notices->notices().size(), 1U);
}

TEST_F(ScopeRetireTest, a_forbidding_state_a_closed_scope_or_no_runtime_retires_nothing) {
    {
        auto ios = ios_lease(6);
        // With this state the lease gets no retire call, but the request is still noted in
        // retire_requested.
        ios->state = 1;
        auto android = android_lease(7);
        android->state = 1;
        retire_ios_scope(*ios);
        retire_android_scope(*android);
        EXPECT_TRUE(ios->retire_requested && android->retire_requested);
    }
    m_ios->closed = true;
    m_android->closed = true;
    // Dropping the only reference runs the destructor, which asks for the retire just as the
    // explicit functions do.
    android_lease(8).reset();
    ios_lease(9).reset();
    m_ios->closed = false;
    // This scope has a bridge but its runtime was never given an executor, so there is nothing to
    // start the retire on.
    auto unserved = std::make_shared<IosScope>();
    unserved->bridge = m_ios_bridge;
    std::make_shared<IosScopeLease>(unserved, key_of(10), Json{{"notice", 10}}).reset();

    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(m_ios_bridge->calls().empty());
    EXPECT_TRUE(m_android_bridge->calls().empty());
    // The iOS notice goes out before those checks; the Android one only with a retire call.
    EXPECT_EQ(m_ios_bridge->notices().size(), 3U);
    EXPECT_TRUE(m_android_notices->notices().empty());
}

TEST_F(ScopeRetireTest, a_call_that_never_ends_frees_its_slot_at_its_deadline) {
    m_ios_bridge->set_calls(ScriptedNativeBridge::Calls::Hold);
    auto first = ios_lease(11);
    retire_ios_scope(*first);
    // The call must be out before the clock moves. A deadline taken after the advance would fall
    // later, and the steps below would no longer meet it.
    ASSERT_TRUE(m_ios_bridge->wait_for_calls(1));
    EXPECT_TRUE(m_ios->slots->is_set(NativeCallSlots::Slot::Retire));
    m_clock->advance(499ms);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(m_ios->slots->is_set(NativeCallSlots::Slot::Retire));
    // 499 ms plus 1 ms is exactly 500 ms, and at that point the wait already counts as over.
    m_clock->advance(1ms);
    EXPECT_TRUE(retire_slot_clear(m_ios->slots));
    // The next retire of the scope gets its call, though the first never answered.
    auto second = ios_lease(12);
    retire_ios_scope(*second);
    ASSERT_TRUE(m_ios_bridge->wait_for_calls(2));
}

TEST_F(ScopeRetireTest, a_wire_reply_in_time_marks_the_operation_whose_job_may_have_started) {
    auto operation = std::make_shared<LanOperation>();
    m_android_bridge->set_wire_reply(wire_reply(true));
    // The lease is dropped at once, but the test holds the operation, so there is something left
    // to mark when the reply comes.
    android_lease(13, wire_request(operation)).reset();
    ASSERT_TRUE(m_android_bridge->wait_for_calls(1));
    EXPECT_TRUE(m_android_bridge->calls().empty());  // the wire call takes the retire's place
    EXPECT_EQ(m_android_bridge->wire_requests().front(), wire_request_record(wire_request({})));
    EXPECT_EQ(m_android_notices->notices().size(), 1U);
    // The mark is made by the detached task after the reply has been read, hence the polling.
    EXPECT_TRUE(eventually([&] { return (**operation->lock()).job_may_have_started; }));
}

TEST_F(ScopeRetireTest, a_late_wire_reply_records_only_that_the_job_may_have_started) {
    struct Case {
        const char* label;
        std::string reply;
        bool operation_kept;
        bool operation_marked;
        bool lease_marked;
    };
    // A late reply that matches and says the job may have started marks the operation if it still
    // exists, and the lease's flags otherwise. A reply with jobMayHaveStarted false, a foreign
    // ticket or text that is not JSON leaves the flags alone.
    const Case cases[] = {
        {"started, operation gone", wire_reply(true), false, false, true},
        {"started, operation kept", wire_reply(true), true, true, false},
        {"not started", wire_reply(false), false, false, false},
        {"another ticket", wire_reply(true, k_operation), false, false, false},
        {"not JSON", "{", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The release at the end of the previous case lets later calls through as well, so holding
        // has to be switched on anew each time.
        m_android_bridge->set_calls(ScriptedNativeBridge::Calls::Hold);
        m_android_bridge->set_wire_reply(c.reply);
        // The bridge collects requests across all cases, so each case waits for one more than it
        // found: the second case starts at 1 and waits for 2.
        const std::size_t before = m_android_bridge->wire_requests().size();
        auto operation = std::make_shared<LanOperation>();
        auto lease = android_lease(14, wire_request(operation));
        const auto flags = lease->flags();
        retire_android_scope(*lease);
        ASSERT_TRUE(m_android_bridge->wait_for_calls(before + 1));
        // The wait gives up at its deadline, and the slot is free again.
        m_clock->advance(500ms);
        EXPECT_TRUE(retire_slot_clear(m_android->slots));
        // The operation goes only after the deadline has passed, so it is the late reply, not the
        // timed-out wait, that finds it missing.
        if (!c.operation_kept) {
            operation.reset();
        }
        m_android_bridge->release();
        if (c.operation_marked) {
            EXPECT_TRUE(eventually([&] { return (**operation->lock()).job_may_have_started; }));
        }
        if (c.lease_marked) {
            EXPECT_TRUE(eventually([&] { return flags->job_may_have_started.load(); }));
        } else {
            // A flag that must stay unset cannot be polled for, so the reply gets a moment to
            // arrive before the flag is read.
            std::this_thread::sleep_for(20ms);
            EXPECT_FALSE(flags->job_may_have_started.load());
        }
    }
}

TEST_F(ScopeRetireTest, a_wire_call_is_told_of_its_deadline_and_its_time_out_records_nothing) {
    m_android_bridge->set_calls(ScriptedNativeBridge::Calls::Hold);
    m_android_bridge->set_wire_checks_deadline(true);
    m_android_bridge->set_wire_reply(wire_reply(true));
    auto lease = android_lease(15, wire_request(nullptr));
    // The flags are shared and outlive the lease, which is dropped on the next line and starts the
    // retire by going.
    const auto flags = lease->flags();
    lease.reset();
    ASSERT_TRUE(m_android_bridge->wait_for_calls(1));
    // A copy of the check handed to the wire call. It reads the manual clock when called, so it
    // passes now and fails once 500 ms have gone by.
    const WireDeadlineCheck check = m_android_bridge->last_deadline_check();
    EXPECT_TRUE(check());
    m_clock->advance(500ms);
    const auto timed_out = check();
    ASSERT_FALSE(timed_out);
    EXPECT_EQ(timed_out.error().code, "TIMEOUT");
    EXPECT_EQ(timed_out.error().message, "本地网络操作超时；未自动重试");
    // The scripted reply says that the job may have started, but this call checks its deadline and
    // ends as a time-out. The flag stays false, unlike with the late replies above.
    m_android_bridge->release();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(flags->job_may_have_started.load());
}

TEST_F(ScopeRetireTest, a_poisoned_broker_lock_answers_state_unavailable) {
    try {
        auto locked = m_broker.state().lock();
        // Makes sure the lock is really held before the throw, since only a holder that leaves by
        // an exception poisons it.
        ASSERT_TRUE(locked);
        throw std::runtime_error("a holder fails");
    } catch (const std::runtime_error&) {
    }
    const auto answered = cancel();
    ASSERT_FALSE(answered);
    // Compares the text itself, which pins the code, the message and the field order that the page
    // receives.
    EXPECT_EQ(to_json(answered.error()).dump(),
              R"({"code":"STATE_UNAVAILABLE","message":"本地设备操作失败；未自动重试"})");
}

}  // namespace
}  // namespace qb::core
