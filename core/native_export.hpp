// The export broker's state, shared by export and share: one managed object, created at start-up
// and kept until exit. Export and share are switched off on this platform (mode 2, both switches
// clear, no system channel); their commands arrive with the export broker itself.
#pragma once

#include <cstdint>
#include <memory>

#include "base/poisonable_mutex.hpp"
#include "core/native_bridge.hpp"

namespace qb::core {

// One export or share operation; its fields arrive with the export commands.
struct ExportOperation;

// The system export service; this platform registers none.
class SystemExportChannel {
  public:
    virtual ~SystemExportChannel() = default;
};

struct ExportBrokerShared {
    PoisonableMutex<std::shared_ptr<ExportOperation>> current;
    // Only its clock is used here; this platform's bridge has none.
    std::shared_ptr<NativeBridge> bridge = make_inert_native_bridge();
    PoisonableMutex<std::shared_ptr<SystemExportChannel>> channel;
    std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    std::uint8_t mode = 2;
    bool export_enabled = false;
    bool share_enabled = false;
};

class NativeExportBroker {
  public:
    const std::shared_ptr<ExportBrokerShared>& shared() const { return m_shared; }

  private:
    std::shared_ptr<ExportBrokerShared> m_shared = std::make_shared<ExportBrokerShared>();
};

}  // namespace qb::core
