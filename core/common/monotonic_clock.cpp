/*
 * Supplies one shared steady clock and the default deadline wait, a loop that reads now() again
 * after each timer wake-up.
 */
#include "core/common/monotonic_clock.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace qb::core {
namespace {

class SteadyMonotonicClock final : public MonotonicClock {
  public:
    Clock::time_point now() const override { return Clock::now(); }
};

}  // namespace

asio::awaitable<void> MonotonicClock::sleep_until(Deadline deadline) const {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    while (!passed(deadline)) {
        // A recheck step sleeps by real time, so a now() that runs apart from the timer's clock is
        // still polled; waking proves nothing, and the loop condition tests the deadline again.
        if (const auto step = recheck()) {
            timer.expires_after(*step);
        } else {
            timer.expires_at(deadline);
        }
        const auto [error] =
            co_await timer.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        if (error) {
            co_return;  // cancelled
        }
    }
}

std::shared_ptr<const MonotonicClock> steady_monotonic_clock() {
    static const auto clock = std::make_shared<const SteadyMonotonicClock>();
    return clock;
}

}  // namespace qb::core
