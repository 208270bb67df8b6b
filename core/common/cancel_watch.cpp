/*
 * Shares one mutex-guarded state between a sender and its receivers. Each send raises a version,
 * which a receiver compares with its own m_seen, so receivers do not use up one another's changes.
 * Sending and closing take the waiters under the mutex but wake them after releasing it, because a
 * woken waiter locks it again to unregister.
 */
#include "core/common/cancel_watch.hpp"

namespace qb::core {

bool CancelReceiver::value() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->value;
}

bool CancelReceiver::closed() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->closed;
}

bool CancelReceiver::cancelled_or_closed() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->value || m_state->closed;
}

asio::awaitable<bool> CancelReceiver::changed() {
    auto state = m_state;
    for (;;) {
        {
            std::lock_guard lock(state->mutex);
            // Tested before closed, so a cancel sent just before the sender went is still reported
            // as true; the next call gives false.
            if (state->version != m_seen) {
                m_seen = state->version;
                co_return true;
            }
            if (state->closed) {
                co_return false;
            }
        }
        co_await wait_for_wake(state, state->mutex, state->waiters,
                               [&] { return state->version != m_seen || state->closed; });
    }
}

asio::awaitable<void> CancelReceiver::wait_for_change() const {
    auto state = m_state;
    const std::uint64_t seen = m_seen;
    co_await wait_for_wake(state, state->mutex, state->waiters,
                           [&] { return state->version != seen || state->closed; });
}

// A close is not a change: this returns false while wait_for_change() keeps returning at once, so
// a waiting loop must also ask closed().
bool CancelReceiver::consume_change() {
    std::lock_guard lock(m_state->mutex);
    if (m_state->version == m_seen) {
        return false;
    }
    m_seen = m_state->version;
    return true;
}

CancelSender::CancelSender() : m_state(std::make_shared<detail::CancelWatchState>()) {}

CancelSender::~CancelSender() {
    std::vector<std::shared_ptr<WakeChannel>> waiters;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        waiters = m_state->waiters.take();
    }
    WakeList::wake(waiters);
}

void CancelSender::send_cancel() const {
    std::vector<std::shared_ptr<WakeChannel>> waiters;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->value = true;
        // Raised even when the value is already true; two sends between looks are seen as one
        // change.
        ++m_state->version;
        waiters = m_state->waiters.take();
    }
    WakeList::wake(waiters);
}

CancelReceiver CancelSender::subscribe() const {
    std::lock_guard lock(m_state->mutex);
    // A receiver made after a cancel reads value() as true, but its changed() waits for a further
    // send or the close.
    return CancelReceiver(m_state, m_state->version);
}

std::pair<std::unique_ptr<CancelSender>, CancelReceiver> new_cancel_watch() {
    auto sender = std::make_unique<CancelSender>();
    CancelReceiver receiver = sender->subscribe();
    return {std::move(sender), std::move(receiver)};
}

}  // namespace qb::core
