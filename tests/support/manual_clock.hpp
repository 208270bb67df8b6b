// A monotonic clock that moves only when the test advances it, so that a deadline passes exactly
// when the test says and never because the machine was slow.
#pragma once

#include <chrono>
#include <mutex>

#include "core/common/async_wake.hpp"
#include "core/common/monotonic_clock.hpp"

namespace qb::testing {

class ManualClock final : public core::MonotonicClock,
                          public std::enable_shared_from_this<ManualClock> {
  public:
    core::Clock::time_point now() const override;
    asio::awaitable<void> sleep_until(core::Deadline deadline) const override;

    // Moves the clock on and wakes every sleeper whose time has come.
    void advance(std::chrono::nanoseconds by);

  private:
    mutable std::mutex m_mutex;
    core::Clock::time_point m_now = core::Clock::now();
    mutable core::WakeList m_sleepers;
};

}  // namespace qb::testing
