/*
 * Answers the LAN commands of a window on this platform. Each command checks the window before it
 * looks at its arguments. Begin, discover, manual target and probe then end in an error, while the
 * capabilities record reports every feature as absent. Only cancel touches the broker's state: it
 * takes the matching discovery out under the lock and retires its guard.
 */
#include "core/lan/native_lan.hpp"

#include "core/common/uuid.hpp"
#include "core/common/window_guard.hpp"
#include "core/lan/lan_address.hpp"

namespace qb::core {

using webhost::OrderedJson;

namespace {

constexpr const char* k_limitations[] = {
    "代码实现不代表权限或设备可用；iOS 候选仍未启用",
    "真实设备与系统权限尚未验收",
    "仅当前直连 RFC1918 IPv4 子网；不支持 IPv6、跨网段或 VPN",
    "不支持 _uscans/TLS；不会降级",
    "只读能力候选，不提交扫描作业",
};

Failure<LanError> lan_failure(std::string_view code) {
    return fail(lan_error_for_code(code));
}

}  // namespace

// The argument carries nothing that is read, so the record has the same content on each call.
// `protocols` stays an empty array rather than being left out.
OrderedJson to_json(const LanCapabilities& /*capabilities*/) {
    OrderedJson record;
    record["version"] = LanCapabilities::k_version;
    // The platform word of this family's desktop records; peers may read it.
    record["platform"] = "windows";
    record["beginImplemented"] = false;
    record["discoveryImplemented"] = false;
    record["manualTargetImplemented"] = false;
    record["capabilityProbeImplemented"] = false;
    record["hardwareValidated"] = false;
    record["scanSupported"] = false;
    record["protocols"] = OrderedJson::array();
    record["limitations"] = OrderedJson::array();
    for (const char* limitation : k_limitations) {
        record["limitations"].push_back(limitation);
    }
    return record;
}

// Looks at the label only, so capabilities and cancel also work while the main window is in the
// background. The error code is nevertheless the one used for a missing foreground.
Result<void, LanError> ensure_lan_main_window(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return lan_failure(lan_code::k_foreground_required);
    }
    return {};
}

// Stricter than the check above: the main window must also be in the foreground. The four commands
// that would start work use this one.
Result<void, LanError> ensure_lan_foreground(const webhost::Window& window) {
    if (!is_main_window_in_foreground(window)) {
        return lan_failure(lan_code::k_foreground_required);
    }
    return {};
}

Result<LanCapabilities, LanError> native_lan_capabilities(const webhost::Window& window) {
    QB_TRY(ensure_lan_main_window(window));
    return LanCapabilities{};
}

Result<bool, LanError> native_lan_cancel(const webhost::Window& window, NativeLanBroker& state,
                                         std::string_view operation_id,
                                         std::string_view generation) {
    QB_TRY(ensure_lan_main_window(window));
    // Malformed ids are an error and are refused before the lock is taken; well-formed ids that
    // match nothing give false further down.
    if (!is_canonical_uuid_v4(operation_id) || !is_canonical_uuid_v4(generation)) {
        return lan_failure(lan_code::k_invalid_operation);
    }
    // Declared outside the locked block so that the discovery is destroyed after the lock is
    // released. Dropping the guard's last reference runs its retire again, which should not happen
    // under the broker's lock.
    std::optional<LanDiscovery> removed;
    {
        auto locked = state.state().lock();
        if (!locked) {
            return lan_failure(lan_code::k_state_unavailable);
        }
        std::optional<LanDiscovery>& discovery = (**locked).discovery;
        // Both ids must match, so a late cancel for an earlier generation leaves the current
        // discovery alone.
        if (!discovery || !discovery->guard || discovery->guard->operation_id() != operation_id
            || discovery->guard->generation() != generation) {
            return false;
        }
        // The swap leaves the broker without a discovery, so a second cancel with the same ids
        // returns false.
        removed.swap(discovery);
        // Only starts the retire tasks, on the scopes' own executors.
        retire_lan_scopes(*removed->guard);
    }
    return true;
}

LanReply native_lan_begin(const webhost::Window& window, const NativeLanBroker& /*state*/,
                          std::string_view /*operation_id*/) {
    QB_TRY(ensure_lan_foreground(window));
    return lan_failure(lan_code::k_unsupported_platform);
}

LanReply native_lan_discover(const webhost::Window& window, const NativeLanBroker& /*state*/,
                             std::string_view /*operation_id*/, std::string_view /*generation*/) {
    QB_TRY(ensure_lan_foreground(window));
    return lan_failure(lan_code::k_unsupported_platform);
}

LanReply native_lan_manual_target(const webhost::Window& window, const NativeLanBroker& /*state*/,
                                  std::string_view /*operation_id*/,
                                  std::string_view /*generation*/, std::string_view address) {
    QB_TRY(ensure_lan_foreground(window));
    // The address is judged before the platform answer is given, so a public or misspelled host
    // yields the invalid-address code and a well-formed private one the unsupported-platform code.
    if (!parse_manual_lan_address(address)) {
        return lan_failure(lan_code::k_invalid_address);
    }
    return lan_failure(lan_code::k_unsupported_platform);
}

// Ids and ticket are not examined, so even malformed ones get the unsupported-platform answer.
LanReply native_lan_probe(const webhost::Window& window, const NativeLanBroker& /*state*/,
                          std::string_view /*operation_id*/, std::string_view /*generation*/,
                          std::string_view /*ticket*/) {
    QB_TRY(ensure_lan_foreground(window));
    return lan_failure(lan_code::k_unsupported_platform);
}

}  // namespace qb::core
