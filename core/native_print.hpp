// The print broker's state: one managed object, created at start-up and kept until exit. Its
// commands arrive with the print broker itself; until then the state only exists, empty.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/poisonable_mutex.hpp"
#include "core/operation_handle.hpp"

namespace qb::core {

struct RecentPrintOperation {
    std::string operation_id;
    bool may_have_submitted = false;  // the job may already be in the system print queue
};

// A stage without data; the last one means the job may already be with the system.
enum class PrintStep : std::uint8_t { First, Second, HandedToSystem };

struct PrintOperation {
    OperationHandle handle;
    std::variant<std::string, PrintStep> stage;
};

// The system side's print channel; this platform has none.
class SystemPrintChannel {
  public:
    virtual ~SystemPrintChannel() = default;
};

struct PrintBrokerState {
    std::deque<RecentPrintOperation> recent;
    std::optional<PrintOperation> current;
    std::shared_ptr<SystemPrintChannel> channel;
};

// Held at start: the lock, and under it no recent operations, no current one, no channel.
class NativePrintBroker {
  public:
    PoisonableMutex<PrintBrokerState>& state() { return m_state; }

  private:
    PoisonableMutex<PrintBrokerState> m_state;
};

}  // namespace qb::core
