// The LAN broker: finding scanners on the local network and reading their capabilities, through
// the device's system side (the scopes). This platform has none: the capability record says that
// nothing is implemented, and the device operations are refused once the window checks (and, for
// a manual target, the address check) have passed. Cancel still works on the broker's state.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/poisonable_mutex.hpp"
#include "base/result.hpp"
#include "core/common/lan_error.hpp"
#include "core/lan/android_scope.hpp"
#include "core/lan/ios_scope.hpp"
#include "core/lan/lan_scope_guard.hpp"
#include "webhost/json.hpp"
#include "webhost/window.hpp"

namespace qb::core {

// A discovered device; its record begins with its name.
struct LanCandidate {
    std::string name;
};

struct LanDeviceTicket {
    std::string ticket;
    std::string candidate;
    std::string address;
};

// One discovery, from begin to cancel. Dropping it drops its guard's reference, which retires
// the scopes once the last one goes.
struct LanDiscovery {
    std::vector<LanCandidate> candidates;
    std::optional<std::string> note;
    std::shared_ptr<LanScopeGuard> guard;
    std::map<std::string, LanDeviceTicket> tickets;  // by ticket
};

struct LanBrokerState {
    std::deque<std::string> recent_ids;
    std::optional<LanDiscovery> discovery;
};

// Held at start: both scope records in their initial state, then the lock, and under it no
// recent ids and no discovery.
class NativeLanBroker {
  public:
    NativeLanBroker() = default;
    // Scopes with system sides of their own (tests).
    NativeLanBroker(std::shared_ptr<AndroidScope> android, std::shared_ptr<IosScope> ios)
        : m_android(std::move(android)), m_ios(std::move(ios)) {}

    const std::shared_ptr<AndroidScope>& android_scope() const { return m_android; }
    const std::shared_ptr<IosScope>& ios_scope() const { return m_ios; }
    PoisonableMutex<LanBrokerState>& state() { return m_state; }

  private:
    std::shared_ptr<AndroidScope> m_android = std::make_shared<AndroidScope>();
    std::shared_ptr<IosScope> m_ios = std::make_shared<IosScope>();
    PoisonableMutex<LanBrokerState> m_state;
};

struct LanCapabilities {
    static constexpr std::uint8_t k_version = 2;
};

webhost::OrderedJson to_json(const LanCapabilities& capabilities);

// The label rule; and the label rule, then visible, focused and not minimised, asked of the main
// thread. Neither is asked with a broker lock held.
Result<void, LanError> ensure_lan_main_window(const webhost::Window& window);
Result<void, LanError> ensure_lan_foreground(const webhost::Window& window);

// Inline on the main thread.
Result<LanCapabilities, LanError> native_lan_capabilities(const webhost::Window& window);
Result<bool, LanError> native_lan_cancel(const webhost::Window& window, NativeLanBroker& state,
                                         std::string_view operation_id,
                                         std::string_view generation);

// Tasks: they ask the main thread about the window and never take the broker's lock. Their ids,
// generation and ticket are not examined on this platform.
using LanReply = Result<webhost::OrderedJson, LanError>;
LanReply native_lan_begin(const webhost::Window& window, const NativeLanBroker& state,
                          std::string_view operation_id);
LanReply native_lan_discover(const webhost::Window& window, const NativeLanBroker& state,
                             std::string_view operation_id, std::string_view generation);
LanReply native_lan_manual_target(const webhost::Window& window, const NativeLanBroker& state,
                                  std::string_view operation_id, std::string_view generation,
                                  std::string_view address);
LanReply native_lan_probe(const webhost::Window& window, const NativeLanBroker& state,
                          std::string_view operation_id, std::string_view generation,
                          std::string_view ticket);

}  // namespace qb::core
