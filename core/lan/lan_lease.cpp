/*
 * Provides the parts of a lease's retire that need no template: the request record, the one-time
 * notice and a retire call whose outcome is dropped.
 */
#include "core/lan/lan_lease.hpp"

#include <string>

namespace qb::core {

NativeRecord scope_retire_request(const LeaseKey& key) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(key.size() * 2);
    for (const std::uint8_t byte : key) {
        // High half first, so 0xA5 becomes "a5" and a key gives 64 digits.
        hex.push_back(k_digits[byte >> 4U]);
        hex.push_back(k_digits[byte & 0x0FU]);
    }
    return NativeRecord{{"kind", 2}, {"key", hex}};
}

void send_notice_once(NativeBridge& bridge, const NativeRecord& notice, LeaseFlags& flags) {
    std::uint32_t unsent = 0;
    // The exchange lets one of several concurrent callers through, and the state is spent before
    // the notice goes out.
    if (flags.notice_state.compare_exchange_strong(unsent, 1)) {
        bridge.notify(notice);
    }
}

namespace {

asio::awaitable<void> drop_retire_outcome(MobileWait<NativeRecord> wait) {
    static_cast<void>(co_await wait.run());
}

}  // namespace

void spawn_scope_retire_call(const asio::any_io_executor& executor,
                             NativeDeliveryPlan<NativeRecord> plan) {
    spawn_scope_retire(executor, std::move(plan), &drop_retire_outcome);
}

}  // namespace qb::core
