/*
 * Keeps what a discovery holds in the LAN scopes behind one mutex and retires it on cancel or
 * destruction. Both paths use retire_lan_scopes, so it can run twice on one guard; for the iOS
 * lease, its flags keep the notice and the retire call from being repeated.
 */
#include "core/lan/lan_scope_guard.hpp"

namespace qb::core {

LanScopeGuard::~LanScopeGuard() {
    retire_lan_scopes(*this);
}

bool LanScopeGuard::set_slot(Slot value) {
    const std::lock_guard lock(m_mutex);
    // An occupied slot is kept, and the new value is dropped when the call returns.
    if (!std::holds_alternative<std::monostate>(m_slot)) {
        return false;
    }
    m_slot = std::move(value);
    return true;
}

LanScopeGuard::Slot LanScopeGuard::slot() const {
    const std::lock_guard lock(m_mutex);
    return m_slot;
}

void LanScopeGuard::set_ios_lease(std::shared_ptr<IosScopeLease> lease) {
    const std::lock_guard lock(m_mutex);
    m_ios = std::move(lease);
}

void LanScopeGuard::set_android_lease(std::shared_ptr<AndroidScopeLease> lease) {
    const std::lock_guard lock(m_mutex);
    m_android = std::move(lease);
}

void retire_lan_scopes(LanScopeGuard& guard) {
    // A lease stored after the copy below is reached by a later pass, at the latest the
    // destructor's.
    guard.m_cancelled.exchange(true);
    std::shared_ptr<AndroidScopeLease> android;
    LanScopeGuard::Slot slot;
    std::shared_ptr<IosScopeLease> ios;
    {
        // Copied out, so that no retire runs under the guard's own lock.
        const std::lock_guard lock(guard.m_mutex);
        android = guard.m_android;
        slot = guard.m_slot;
        ios = guard.m_ios;
    }
    if (android) {
        retire_android_scope(*android);
    }
    if (const auto* job = std::get_if<std::shared_ptr<LanLocalJob>>(&slot)) {
        (*job)->stop.store(true);
    } else if (const auto* lease = std::get_if<std::shared_ptr<AndroidScopeLease>>(&slot)) {
        retire_android_scope(**lease);
    }
    if (ios) {
        retire_ios_scope(*ios);
    }
}

}  // namespace qb::core
