// What the LAN broker keeps for the Android system side: its bridge objects and its own
// in-flight slots. Leases and retire calls arrive with the LAN scope bridge.
#pragma once

#include <atomic>
#include <memory>

#include "core/native_bridge.hpp"

namespace qb::core {

struct AndroidScope {
    // Retire calls, wire calls and the clock.
    std::shared_ptr<NativeBridge> bridge = make_inert_native_bridge();
    // The second system object; only its one-way notice is used.
    std::shared_ptr<NativeBridge> notices = make_inert_native_bridge();
    std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    std::atomic<bool> closed{false};
};

}  // namespace qb::core
