// What the LAN scope leases share: the lease key sent with a retire, the flags that a lease's
// retire tasks keep after the lease is gone, the executor handed to a scope once, and the
// retire's start, which waits for a busy slot instead of losing the retire.
#pragma once

#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

#include "core/common/native_bridge.hpp"
#include "core/common/native_mobile_wait.hpp"

namespace qb::core {

using LeaseKey = std::array<std::uint8_t, 32>;

inline constexpr std::chrono::milliseconds k_scope_retire_lifetime{500};

// Shared by a lease and its retire tasks, which may outlive it.
struct LeaseFlags {
    // Spent by the retire call itself, once its slot is claimed: one retire call per lease.
    std::atomic<bool> retire_done{false};
    // 0 while the notice for the system side is still to be sent; it is sent at most once.
    std::atomic<std::uint32_t> notice_state{0};
    // Set when a wire reply says the job may have started and the operation is gone.
    std::atomic<bool> job_may_have_started{false};
};

// The async runtime that serves a scope's retires, handed over with the scope's first lease;
// retires never depend on a runtime being "current" where they start.
class ScopeRuntime {
  public:
    // The first executor handed over stays.
    void serve_with(const asio::any_io_executor& executor) {
        const std::lock_guard lock(m_mutex);
        if (!m_executor) {
            m_executor = executor;
        }
    }
    std::optional<asio::any_io_executor> executor() const {
        const std::lock_guard lock(m_mutex);
        return m_executor;
    }

  private:
    mutable std::mutex m_mutex;
    std::optional<asio::any_io_executor> m_executor;
};

// Request kind 2: retire what the lease holds on the system side.
NativeRecord scope_retire_request(const LeaseKey& key);

// Hands `notice` to `bridge` as a one-way notice unless it has been sent already.
void send_notice_once(NativeBridge& bridge, const NativeRecord& notice, LeaseFlags& flags);

// Starts the retire's native delivery and hands its waiting half to `wait`, detached. A slot
// that is busy (another retire of the same scope in flight) is claimed again every 5 ms until
// the retire's deadline; a retire that cannot start by then is dropped silently.
template <typename Outcome, typename Wait>
void spawn_scope_retire(const asio::any_io_executor& executor, NativeDeliveryPlan<Outcome> plan,
                        Wait wait) {
    // Both halves on one strand of their own: the branches of an awaited `a || b` must not
    // complete at once on two workers.
    const asio::any_io_executor strand = asio::make_strand(executor);
    auto started = start_native_delivery(strand, plan);
    if (auto* waiter = std::get_if<MobileWait<Outcome>>(&started)) {
        asio::co_spawn(strand, wait(std::move(*waiter)), asio::detached);
        return;
    }
    if (std::get<WaitFailure>(started) != WaitFailure::Busy) {
        return;
    }
    auto retry = [](asio::any_io_executor on, NativeDeliveryPlan<Outcome> planned,
                    Wait waiting) -> asio::awaitable<void> {
        asio::steady_timer tick(on);
        for (;;) {
            tick.expires_after(k_wait_recheck);
            co_await tick.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
            auto again = start_native_delivery(on, planned);
            if (auto* waiter = std::get_if<MobileWait<Outcome>>(&again)) {
                co_await waiting(std::move(*waiter));
                co_return;
            }
            if (std::get<WaitFailure>(again) != WaitFailure::Busy) {
                co_return;
            }
        }
    };
    asio::co_spawn(strand, retry(strand, std::move(plan), std::move(wait)), asio::detached);
}

// A retire call whose outcome is not used: the waiting half runs detached and a late outcome
// is dropped.
void spawn_scope_retire_call(const asio::any_io_executor& executor,
                             NativeDeliveryPlan<NativeRecord> plan);

}  // namespace qb::core
