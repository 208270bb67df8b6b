// The cancel signal of an operation or a native delivery: one boolean that only goes from false
// to true. The sender sets it (as often as it likes; the value stays true) and wakes every
// receiver; a receiver reads the value or waits until it has changed since it last looked. When
// the sender goes, every receiver wakes and sees the watch closed.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "core/common/async_wake.hpp"

namespace qb::core {

namespace detail {
struct CancelWatchState {
    std::mutex mutex;
    bool value = false;
    std::uint64_t version = 0;
    bool closed = false;
    WakeList waiters;
};
}  // namespace detail

class CancelReceiver {
  public:
    bool value() const;
    bool closed() const;
    // The value is true or the sender has gone: either way the operation is over.
    bool cancelled_or_closed() const;
    // Returns once the value has changed since this receiver last looked, or the watch is closed;
    // false when it is closed.
    asio::awaitable<bool> changed();

    // For waits on several events at once: wait_for_change() returns after a change (or the
    // close) without counting it as seen; consume_change() then says whether there was one and
    // counts it.
    asio::awaitable<void> wait_for_change() const;
    bool consume_change();

  private:
    friend class CancelSender;
    CancelReceiver(std::shared_ptr<detail::CancelWatchState> state, std::uint64_t seen)
        : m_state(std::move(state)), m_seen(seen) {}

    std::shared_ptr<detail::CancelWatchState> m_state;
    std::uint64_t m_seen;
};

class CancelSender {
  public:
    CancelSender();
    ~CancelSender();
    CancelSender(const CancelSender&) = delete;
    CancelSender& operator=(const CancelSender&) = delete;

    // Sets the value to true and wakes every receiver. Succeeds whether or not any is left.
    void send_cancel() const;
    CancelReceiver subscribe() const;

  private:
    std::shared_ptr<detail::CancelWatchState> m_state;
};

// A fresh watch with the value false: its sender and a first receiver.
std::pair<std::unique_ptr<CancelSender>, CancelReceiver> new_cancel_watch();

}  // namespace qb::core
