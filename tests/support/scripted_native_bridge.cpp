/*
 * Records what the code under test sends to the system side and answers it as the test has
 * scripted. A starting call is recorded at once under m_mutex, takes the current gate if calls are
 * held, and wakes whoever waits for a count. Its answer is a coroutine that passes that gate
 * first. release() opens the gate, and set_calls() makes a fresh one for the next hold.
 */
#include "tests/support/scripted_native_bridge.hpp"

namespace qb::testing {

asio::awaitable<void> ScriptedNativeBridge::pass(std::shared_ptr<Gate> gate) {
    for (;;) {
        {
            const std::lock_guard lock(gate->mutex);
            if (gate->open) {
                co_return;
            }
        }
        co_await core::wait_for_wake(gate, gate->mutex, gate->waiters, [&] { return gate->open; });
    }
}

std::optional<core::PendingNativeCall> ScriptedNativeBridge::start_call(
    core::NativeRecord request) {
    std::shared_ptr<Gate> gate;
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(request);
        // Settled when the call starts: a later change of mode does not free a call that already
        // has a gate, only opening that gate does.
        gate = m_mode == Calls::Hold ? m_gate : nullptr;
    }
    m_changed.notify_all();
    // The values go in as parameters because the coroutine frame keeps those, while captures would
    // die with this temporary lambda before the answer is awaited.
    return [](std::shared_ptr<Gate> held,
              core::NativeRecord answered) -> asio::awaitable<core::NativeRecord> {
        if (held) {
            co_await pass(held);
        }
        co_return core::NativeRecord{{"retired", true}, {"request", std::move(answered)}};
    }(std::move(gate), std::move(request));
}

void ScriptedNativeBridge::notify(core::NativeRecord notice) {
    {
        const std::lock_guard lock(m_mutex);
        m_notices.push_back(std::move(notice));
    }
    m_changed.notify_all();
}

std::optional<core::PendingWireCall> ScriptedNativeBridge::start_wire_call(
    core::NativeRecord request, core::WireDeadlineCheck deadline_check) {
    std::shared_ptr<Gate> gate;
    std::string reply;
    core::WireDeadlineCheck check;
    {
        const std::lock_guard lock(m_mutex);
        m_wire_requests.push_back(std::move(request));
        // Copied before the move below, so last_deadline_check() can hand it out whether or not
        // the call itself runs it.
        m_deadline_check = deadline_check;
        gate = m_mode == Calls::Hold ? m_gate : nullptr;
        reply = m_wire_reply;
        if (m_wire_checks_deadline) {
            check = std::move(deadline_check);
        }
    }
    m_changed.notify_all();
    return [](std::shared_ptr<Gate> held, std::string text,
              core::WireDeadlineCheck in_time) -> asio::awaitable<core::WireOutcome> {
        if (held) {
            co_await pass(held);
        }
        core::WireOutcome outcome(std::move(text));
        // Runs after the gate, so time advanced during the hold counts, and a failed check
        // replaces the scripted reply. An empty check lets the reply through as it is.
        if (in_time) {
            if (auto checked = in_time(); !checked) {
                outcome = core::WireOutcome(fail(std::move(checked).error()));
            }
        }
        co_return outcome;
    }(std::move(gate), std::move(reply), std::move(check));
}

std::optional<std::uint64_t> ScriptedNativeBridge::monotonic_nanoseconds() {
    if (!m_clock) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock->now().time_since_epoch())
            .count());
}

void ScriptedNativeBridge::set_calls(Calls calls) {
    const std::lock_guard lock(m_mutex);
    // An opened gate never closes, so a new hold needs a new one. Holding twice in a row keeps the
    // gate, so one release() ends the calls of both.
    if (calls == Calls::Hold && m_mode != Calls::Hold) {
        m_gate = std::make_shared<Gate>();
    }
    m_mode = calls;
}

void ScriptedNativeBridge::set_wire_reply(std::string reply) {
    const std::lock_guard lock(m_mutex);
    m_wire_reply = std::move(reply);
}

void ScriptedNativeBridge::set_wire_checks_deadline(bool checks) {
    const std::lock_guard lock(m_mutex);
    m_wire_checks_deadline = checks;
}

void ScriptedNativeBridge::release() {
    std::shared_ptr<Gate> gate;
    {
        const std::lock_guard lock(m_mutex);
        gate = m_gate;
        m_mode = Calls::Answer;
    }
    // The waiters are woken after the unlock, since pass() locks the gate again when it resumes.
    std::vector<std::shared_ptr<core::WakeChannel>> waiters;
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
        waiters = gate->waiters.take();
    }
    core::WakeList::wake(waiters);
}

std::vector<core::NativeRecord> ScriptedNativeBridge::calls() const {
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<core::NativeRecord> ScriptedNativeBridge::notices() const {
    const std::lock_guard lock(m_mutex);
    return m_notices;
}

std::vector<core::NativeRecord> ScriptedNativeBridge::wire_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_wire_requests;
}

core::WireDeadlineCheck ScriptedNativeBridge::last_deadline_check() const {
    const std::lock_guard lock(m_mutex);
    return m_deadline_check;
}

bool ScriptedNativeBridge::wait_for_calls(std::size_t count,
                                          std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    // Counts from construction on, not from the last wait: one retire and two wire calls satisfy a
    // count of 3, at once if they have already started.
    return m_changed.wait_for(lock, limit,
                              [&] { return m_calls.size() + m_wire_requests.size() >= count; });
}

bool ScriptedNativeBridge::wait_for_notices(std::size_t count,
                                            std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_notices.size() >= count; });
}

}  // namespace qb::testing
