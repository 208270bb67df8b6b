/*
 * Keeps the test's time and parks coroutines until it reaches their deadlines. advance() wakes all
 * sleepers, and each checks its own deadline again and goes back to waiting if that is still
 * ahead. Time and sleeper list share one lock, so no advance falls between a sleeper's check and
 * its registration.
 */
#include "tests/support/manual_clock.hpp"

namespace qb::testing {

core::Clock::time_point ManualClock::now() const {
    const std::lock_guard lock(m_mutex);
    return m_now;
}

asio::awaitable<void> ManualClock::sleep_until(core::Deadline deadline) const {
    const auto self = shared_from_this();
    for (;;) {
        // Room for one message keeps a wake that comes after the unlock but before the receive.
        auto sleeper = std::make_shared<core::WakeChannel>(co_await asio::this_coro::executor, 1);
        {
            const std::lock_guard lock(m_mutex);
            if (m_now >= deadline) {
                co_return;
            }
            m_sleepers.add(sleeper);
        }
        auto [error, woken] =
            co_await sleeper->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
        static_cast<void>(woken);
        {
            const std::lock_guard lock(m_mutex);
            m_sleepers.remove(sleeper);
        }
        if (error) {
            co_return;  // cancelled: whoever waited has moved on
        }
    }
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    std::vector<std::shared_ptr<core::WakeChannel>> sleepers;
    {
        const std::lock_guard lock(m_mutex);
        m_now += std::chrono::duration_cast<core::Clock::duration>(by);
        sleepers = m_sleepers.take();
    }
    core::WakeList::wake(sleepers);
}

}  // namespace qb::testing
