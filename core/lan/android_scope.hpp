// What the LAN broker keeps for the Android system side, and a discovery's lease in it. A lease
// is retired once: by its discovery's cancel, or when its last reference goes. A lease that
// still holds a pending wire request retires through the wire exchange instead.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "core/common/monotonic_clock.hpp"
#include "core/common/native_bridge.hpp"
#include "core/lan/android_scope_wire.hpp"
#include "core/lan/lan_lease.hpp"

namespace qb::core {

struct AndroidScope {
    // Retire calls, wire calls and the clock.
    std::shared_ptr<NativeBridge> bridge = make_inert_native_bridge();
    // The second system object; only its one-way notice is used.
    std::shared_ptr<NativeBridge> notices = make_inert_native_bridge();
    std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    ClockSource clock = steady_monotonic_clock();
    ScopeRuntime runtime;
    std::atomic<bool> closed{false};
};

class AndroidScopeLease {
  public:
    AndroidScopeLease(std::shared_ptr<AndroidScope> scope, const LeaseKey& key, NativeRecord notice,
                      std::optional<AndroidWireRequest> wire = std::nullopt)
        : m_scope(std::move(scope)),
          m_key(key),
          m_notice(std::move(notice)),
          m_wire(std::move(wire)) {
        if (m_wire) {
            m_wire->flags = m_flags;
        }
    }
    ~AndroidScopeLease();
    AndroidScopeLease(const AndroidScopeLease&) = delete;
    AndroidScopeLease& operator=(const AndroidScopeLease&) = delete;

    const std::shared_ptr<AndroidScope>& scope() const { return m_scope; }
    const LeaseKey& key() const { return m_key; }
    const NativeRecord& notice() const { return m_notice; }
    const std::shared_ptr<LeaseFlags>& flags() const { return m_flags; }
    // Present while `wire_state` is 0.
    const std::optional<AndroidWireRequest>& pending_wire() const { return m_wire; }

    std::atomic<bool> retire_requested{false};
    // A retire does nothing while this is not 0 (the discovery's own states decide).
    std::atomic<std::uint32_t> state{0};
    std::atomic<std::uint32_t> wire_state{0};

  private:
    std::shared_ptr<AndroidScope> m_scope;
    LeaseKey m_key;
    NativeRecord m_notice;
    std::shared_ptr<LeaseFlags> m_flags = std::make_shared<LeaseFlags>();
    std::optional<AndroidWireRequest> m_wire;
};

// One retire with a deadline of 500 ms, detached; returns at once. Its task sends the notice,
// then the retire call, or the wire call of a pending wire request whose reply is checked.
void retire_android_scope(AndroidScopeLease& lease);

}  // namespace qb::core
