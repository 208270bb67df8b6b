// A broker's record of one live operation: the id text as the page sent it, the deadline on the
// monotonic clock, the generation, and the cancel state shared by every copy. Copies are the
// clones that a broker hands to its tasks: cancelling any of them cancels the operation for all,
// and wakes every task that waits on its cancel signal.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/common/cancel_watch.hpp"

namespace qb::core {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The instant itself counts as passed.
inline bool deadline_passed(Deadline deadline, Clock::time_point now = Clock::now()) {
    return now >= deadline;
}

class OperationHandle {
  public:
    OperationHandle(std::string operation_id, Deadline deadline, std::uint64_t generation);

    const std::string& operation_id() const { return m_operation_id; }
    Deadline deadline() const { return m_deadline; }
    std::uint64_t generation() const { return m_generation; }

    bool is_live(Clock::time_point now = Clock::now()) const;
    bool is_cancelled() const { return m_cancelled->load(); }
    // Marks the operation cancelled, then sends the cancel signal. Cancelling twice sends twice;
    // waiters see one cancellation.
    void cancel() const;
    CancelReceiver subscribe() const { return m_cancel_sender->subscribe(); }

    // The same operation key: equal id texts, byte for byte, and equal generations.
    bool same_key(const OperationHandle& other) const {
        return m_generation == other.m_generation && m_operation_id == other.m_operation_id;
    }

  private:
    std::string m_operation_id;
    Deadline m_deadline;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    std::shared_ptr<const CancelSender> m_cancel_sender;
    std::uint64_t m_generation;
};

}  // namespace qb::core
