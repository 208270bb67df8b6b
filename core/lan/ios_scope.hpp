// What the LAN broker keeps for the iOS system side, and a discovery's lease in it. A lease is
// retired once: by its discovery's cancel, or when its last reference goes.
#pragma once

#include <atomic>
#include <memory>

#include "core/common/monotonic_clock.hpp"
#include "core/common/native_bridge.hpp"
#include "core/lan/lan_lease.hpp"

namespace qb::core {

struct IosScope {
    // Retire calls and one-way notices.
    std::shared_ptr<NativeBridge> bridge = make_inert_native_bridge();
    std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    ClockSource clock = steady_monotonic_clock();
    ScopeRuntime runtime;
    std::atomic<bool> closed{false};
};

class IosScopeLease {
  public:
    IosScopeLease(std::shared_ptr<IosScope> scope, const LeaseKey& key, NativeRecord notice)
        : m_scope(std::move(scope)), m_key(key), m_notice(std::move(notice)) {}
    ~IosScopeLease();
    IosScopeLease(const IosScopeLease&) = delete;
    IosScopeLease& operator=(const IosScopeLease&) = delete;

    const std::shared_ptr<IosScope>& scope() const { return m_scope; }
    const LeaseKey& key() const { return m_key; }
    const NativeRecord& notice() const { return m_notice; }
    const std::shared_ptr<LeaseFlags>& flags() const { return m_flags; }

    std::atomic<bool> retire_requested{false};
    // A retire does nothing while this is not 0 (the discovery's own states decide).
    std::atomic<std::uint32_t> state{0};

  private:
    std::shared_ptr<IosScope> m_scope;
    LeaseKey m_key;
    NativeRecord m_notice;
    std::shared_ptr<LeaseFlags> m_flags = std::make_shared<LeaseFlags>();
};

// The notice at once, then one retire call with a deadline of 500 ms, detached; returns at once.
void retire_ios_scope(IosScopeLease& lease);

}  // namespace qb::core
