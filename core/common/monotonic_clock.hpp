// The monotonic clock that the deadlines of operations and native deliveries are read from. The
// program uses the steady clock; tests hand the machinery a clock of their own, so that
// deadlines are decided without racing real time.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <memory>
#include <optional>

#include "core/common/operation_handle.hpp"

namespace qb::core {

class MonotonicClock {
  public:
    virtual ~MonotonicClock() = default;
    virtual Clock::time_point now() const = 0;
    // How long a deadline watcher may sleep before it reads now() again; nothing: until the
    // deadline itself.
    virtual std::optional<std::chrono::milliseconds> recheck() const { return std::nullopt; }
    // Returns once now() is at or past `deadline`, or when the wait is cancelled. By default a
    // steady timer, woken at every recheck() to read now() again.
    virtual asio::awaitable<void> sleep_until(Deadline deadline) const;

    bool passed(Deadline deadline) const { return deadline_passed(deadline, now()); }
};

using ClockSource = std::shared_ptr<const MonotonicClock>;

// The steady clock and its timers.
std::shared_ptr<const MonotonicClock> steady_monotonic_clock();

}  // namespace qb::core
