// A one-shot channel: one value goes from one sender to one receiver. The receiver can close it;
// a send into a closed channel gives the value back to the sender, and closing drops a value that
// arrived but was not taken, so that nothing is ever delivered to a receiver that has given up.
// The receiver sees the channel closed once the sender has gone without sending.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include "core/common/async_wake.hpp"

namespace qb::core {

namespace detail {
template <typename T>
struct OneShotState {
    std::mutex mutex;
    std::optional<T> value;
    bool sender_gone = false;
    bool receiver_closed = false;
    WakeList waiters;
};
}  // namespace detail

template <typename T>
class OneShotSender {
  public:
    explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> state)
        : m_state(std::move(state)) {}
    OneShotSender(OneShotSender&& other) noexcept = default;
    OneShotSender& operator=(OneShotSender&&) = delete;
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { finish(); }

    // Nothing when the value was taken in; the value back when the receiver had closed. The
    // sender is spent either way.
    std::optional<T> send(T value) {
        if (!m_state) {
            return value;
        }
        std::vector<std::shared_ptr<WakeChannel>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->receiver_closed) {
                m_state->sender_gone = true;
                m_state.reset();
                return value;
            }
            m_state->value.emplace(std::move(value));
            m_state->sender_gone = true;
            waiters = m_state->waiters.take();
        }
        m_state.reset();
        WakeList::wake(waiters);
        return std::nullopt;
    }

  private:
    void finish() {
        if (!m_state) {
            return;
        }
        std::vector<std::shared_ptr<WakeChannel>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            m_state->sender_gone = true;
            waiters = m_state->waiters.take();
        }
        m_state.reset();
        WakeList::wake(waiters);
    }

    std::shared_ptr<detail::OneShotState<T>> m_state;
};

template <typename T>
class OneShotReceiver {
  public:
    struct Empty {};
    struct Closed {};
    using Polled = std::variant<Empty, T, Closed>;

    explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> state)
        : m_state(std::move(state)) {}
    OneShotReceiver(OneShotReceiver&& other) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&&) = delete;
    OneShotReceiver(const OneShotReceiver&) = delete;
    OneShotReceiver& operator=(const OneShotReceiver&) = delete;
    ~OneShotReceiver() { close(); }

    // The value if it has arrived (taking it), Closed if the sender went without one.
    Polled poll() {
        std::lock_guard lock(m_state->mutex);
        if (m_state->value) {
            Polled polled{std::in_place_index<1>, std::move(*m_state->value)};
            m_state->value.reset();
            m_state->receiver_closed = true;
            return polled;
        }
        if (m_state->sender_gone || m_state->receiver_closed) {
            return Closed{};
        }
        return Empty{};
    }

    bool ready() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->value.has_value() || m_state->sender_gone || m_state->receiver_closed;
    }

    // Returns once a value has arrived or the channel is closed; poll() then says which.
    asio::awaitable<void> wait() {
        auto state = m_state;
        co_await wait_for_wake(state, state->mutex, state->waiters, [&] {
            return state->value.has_value() || state->sender_gone || state->receiver_closed;
        });
    }

    // Later sends give their value back; a value that arrived but was not taken is dropped
    // here, outside the lock.
    void close() { static_cast<void>(close_taking()); }

    // The same, handing back a value that arrived but was not taken: closing and taking are one
    // step, so a value is either taken here or given back to its sender, never lost between.
    std::optional<T> close_taking() {
        std::optional<T> untaken;
        if (!m_state) {
            return untaken;
        }
        std::lock_guard lock(m_state->mutex);
        m_state->receiver_closed = true;
        if (m_state->value) {
            untaken.emplace(std::move(*m_state->value));
            m_state->value.reset();
        }
        return untaken;
    }

  private:
    std::shared_ptr<detail::OneShotState<T>> m_state;
};

template <typename T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> new_one_shot() {
    auto state = std::make_shared<detail::OneShotState<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace qb::core
