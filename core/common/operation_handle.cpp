/*
 * Builds the cancel state that copies of a handle share through pointers, and reads or sets it.
 */
#include "core/common/operation_handle.hpp"

namespace qb::core {

OperationHandle::OperationHandle(std::string operation_id, Deadline deadline,
                                 std::uint64_t generation)
    : m_operation_id(std::move(operation_id)),
      m_deadline(deadline),
      m_cancelled(std::make_shared<std::atomic<bool>>(false)),
      m_cancel_sender(std::make_shared<const CancelSender>()),
      m_generation(generation) {}

bool OperationHandle::is_live(Clock::time_point now) const {
    return !m_cancelled->load() && !deadline_passed(m_deadline, now);
}

void OperationHandle::cancel() const {
    // The flag is set before the signal goes out, so a task woken by it already finds
    // is_cancelled() true.
    m_cancelled->exchange(true);
    m_cancel_sender->send_cancel();
}

}  // namespace qb::core
