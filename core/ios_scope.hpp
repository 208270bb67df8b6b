// What the LAN broker keeps for the iOS system side: its bridge object and its own in-flight
// slots. Leases and retire calls arrive with the LAN scope bridge.
#pragma once

#include <atomic>
#include <memory>

#include "core/native_bridge.hpp"

namespace qb::core {

struct IosScope {
    // Retire calls and one-way notices.
    std::shared_ptr<NativeBridge> bridge = make_inert_native_bridge();
    std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    std::atomic<bool> closed{false};
};

}  // namespace qb::core
