// How coroutines wait for a change of state that other threads make: under the state's own mutex
// a waiter either finds its condition already true or registers a one-slot channel, and whoever
// changes the state takes the registered channels and wakes them outside the mutex. A wake-up is
// therefore never lost between a waiter's check and its wait, and waiting holds no thread.
#pragma once

#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <mutex>
#include <vector>

namespace qb::core {

// The flag carries nothing; Asio 1.22 cannot instantiate a channel of void(error_code) alone.
using WakeChannel = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

class WakeList {
  public:
    // Under the owner's mutex.
    void add(std::shared_ptr<WakeChannel> waiter) { m_waiters.push_back(std::move(waiter)); }
    void remove(const std::shared_ptr<WakeChannel>& waiter) { std::erase(m_waiters, waiter); }
    std::vector<std::shared_ptr<WakeChannel>> take() { return std::exchange(m_waiters, {}); }

    // Outside the owner's mutex.
    static void wake(const std::vector<std::shared_ptr<WakeChannel>>& waiters) {
        for (const auto& waiter : waiters) {
            waiter->try_send(asio::error_code{}, true);
        }
    }

  private:
    std::vector<std::shared_ptr<WakeChannel>> m_waiters;
};

// Returns at once when `ready()` holds (tested under `mutex`), otherwise after the next wake-up
// of `list`; the caller tests its condition again. Cancellable, and the registration is removed
// however the wait ends. `owner` keeps the mutex and the list alive meanwhile.
template <typename Ready>
asio::awaitable<void> wait_for_wake(std::shared_ptr<void> owner, std::mutex& mutex, WakeList& list,
                                    Ready ready) {
    auto executor = co_await asio::this_coro::executor;
    auto waiter = std::make_shared<WakeChannel>(executor, 1);
    {
        std::lock_guard lock(mutex);
        if (ready()) {
            co_return;
        }
        list.add(waiter);
    }
    struct Unregister {
        std::mutex& mutex;
        WakeList& list;
        const std::shared_ptr<WakeChannel>& waiter;
        ~Unregister() {
            std::lock_guard lock(mutex);
            list.remove(waiter);
        }
    } unregister{mutex, list, waiter};
    co_await waiter->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
    static_cast<void>(owner);
}

}  // namespace qb::core
