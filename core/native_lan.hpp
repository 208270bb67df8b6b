// The LAN broker's state: one managed object, created at start-up and kept until exit. Its
// commands arrive with the LAN broker itself; until then the state only exists, empty.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "base/poisonable_mutex.hpp"
#include "core/android_scope.hpp"
#include "core/ios_scope.hpp"

namespace qb::core {

// One discovery, from begin to cancel; its fields arrive with the LAN commands.
struct LanDiscovery {};

struct LanBrokerState {
    std::deque<std::string> recent_ids;
    std::optional<LanDiscovery> discovery;
};

// Held at start: both scope records in their initial state, then the lock, and under it no
// recent ids and no discovery.
class NativeLanBroker {
  public:
    const std::shared_ptr<AndroidScope>& android_scope() const { return m_android; }
    const std::shared_ptr<IosScope>& ios_scope() const { return m_ios; }
    PoisonableMutex<LanBrokerState>& state() { return m_state; }

  private:
    std::shared_ptr<AndroidScope> m_android = std::make_shared<AndroidScope>();
    std::shared_ptr<IosScope> m_ios = std::make_shared<IosScope>();
    PoisonableMutex<LanBrokerState> m_state;
};

}  // namespace qb::core
