// A discovery's guard over both LAN scopes: it carries the discovery's key and whatever the
// discovery holds in each scope, and retires all of it once, when the discovery is cancelled or
// its last reference goes. Retiring only starts detached tasks; it never waits.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "core/lan/android_scope.hpp"
#include "core/lan/ios_scope.hpp"

namespace qb::core {

// A discovery's own work on this device, stopped by its flag.
struct LanLocalJob {
    std::atomic<bool> stop{false};
};

class LanScopeGuard {
  public:
    using Slot = std::variant<std::monostate, std::shared_ptr<LanLocalJob>,
                              std::shared_ptr<AndroidScopeLease>>;

    LanScopeGuard(std::string operation_id, std::string generation)
        : m_operation_id(std::move(operation_id)), m_generation(std::move(generation)) {}
    ~LanScopeGuard();
    LanScopeGuard(const LanScopeGuard&) = delete;
    LanScopeGuard& operator=(const LanScopeGuard&) = delete;

    const std::string& operation_id() const { return m_operation_id; }
    const std::string& generation() const { return m_generation; }
    bool cancelled() const { return m_cancelled.load(); }

    // The once-set slot: false when it was set already.
    bool set_slot(Slot value);
    Slot slot() const;
    void set_ios_lease(std::shared_ptr<IosScopeLease> lease);
    void set_android_lease(std::shared_ptr<AndroidScopeLease> lease);

  private:
    friend void retire_lan_scopes(LanScopeGuard& guard);

    std::string m_operation_id;
    std::string m_generation;
    mutable std::mutex m_mutex;
    Slot m_slot;
    std::shared_ptr<IosScopeLease> m_ios;
    std::shared_ptr<AndroidScopeLease> m_android;
    std::atomic<bool> m_cancelled{false};
};

// Marks the guard cancelled, then retires the Android lease, the slot's job or lease, and the
// iOS lease, in that order.
void retire_lan_scopes(LanScopeGuard& guard);

}  // namespace qb::core
