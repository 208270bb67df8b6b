// A system side played by the test: it records every request and notice, answers calls with the
// records and wire replies the test scripts, and holds calls until the test releases them (or for
// ever), so that retires, late replies and busy slots can be shown in order, without timing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/common/native_bridge.hpp"
#include "tests/support/manual_clock.hpp"

namespace qb::testing {

class ScriptedNativeBridge final : public core::NativeBridge {
  public:
    enum class Calls { Answer, Hold };

    explicit ScriptedNativeBridge(std::shared_ptr<ManualClock> clock = nullptr)
        : m_clock(std::move(clock)), m_gate(std::make_shared<Gate>()) {}

    std::optional<core::PendingNativeCall> start_call(core::NativeRecord request) override;
    void notify(core::NativeRecord notice) override;
    std::optional<core::PendingWireCall> start_wire_call(
        core::NativeRecord request, core::WireDeadlineCheck deadline_check) override;
    std::optional<std::uint64_t> monotonic_nanoseconds() override;

    // Test side, any thread.
    void set_calls(Calls calls);
    // The raw text that wire calls answer with (the default is an empty text).
    void set_wire_reply(std::string reply);
    // Whether a wire call tests its deadline before it answers, as a real system side would,
    // and answers the time-out once it has passed (the default is not to).
    void set_wire_checks_deadline(bool checks);
    // Ends every held call (and those started later, until held again).
    void release();

    std::vector<core::NativeRecord> calls() const;
    std::vector<core::NativeRecord> notices() const;
    std::vector<core::NativeRecord> wire_requests() const;
    // The deadline check handed with the latest wire call.
    core::WireDeadlineCheck last_deadline_check() const;
    // Waits until `count` calls (retire and wire together) have started; false after `limit`.
    bool wait_for_calls(std::size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool wait_for_notices(std::size_t count,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  private:
    struct Gate {
        std::mutex mutex;
        bool open = false;
        core::WakeList waiters;
    };
    static asio::awaitable<void> pass(std::shared_ptr<Gate> gate);

    std::shared_ptr<ManualClock> m_clock;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Calls m_mode = Calls::Answer;
    std::shared_ptr<Gate> m_gate;
    std::string m_wire_reply;
    bool m_wire_checks_deadline = false;
    std::vector<core::NativeRecord> m_calls;
    std::vector<core::NativeRecord> m_notices;
    std::vector<core::NativeRecord> m_wire_requests;
    core::WireDeadlineCheck m_deadline_check;
};

}  // namespace qb::testing
