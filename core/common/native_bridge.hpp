// The way a broker reaches the device's system side, and the in-flight slots of each owner of
// such a bridge. On this platform there is no system side: every bridge is the inert one, which
// answers every operation with nothing.
#pragma once

#include <array>
#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "core/common/lan_error.hpp"
#include "webhost/json.hpp"

namespace qb::core {

// A record exchanged with the system side.
using NativeRecord = webhost::Json;
// A started native call: it runs to its end once awaited.
using PendingNativeCall = asio::awaitable<NativeRecord>;

// A wire call answers with the reply's raw JSON text (checked by its caller before any use) or
// with a LAN failure such as the time-out that its deadline check reported.
using WireOutcome = Result<std::string, LanError>;
using PendingWireCall = asio::awaitable<WireOutcome>;
// Success while the wire call's deadline has not passed, else the LAN time-out.
using WireDeadlineCheck = std::function<Result<void, LanError>()>;

class NativeBridge {
  public:
    virtual ~NativeBridge() = default;

    // 1. Starts a native call for `request`; nothing when the system side has no call to start.
    virtual std::optional<PendingNativeCall> start_call(NativeRecord request) = 0;
    // 2. The owner's second entry: a one-way notice, or (for owners that use it so) a wire call
    // that is also given a test of its deadline.
    virtual void notify(NativeRecord notice) = 0;
    virtual std::optional<PendingWireCall> start_wire_call(NativeRecord request,
                                                           WireDeadlineCheck deadline_check) = 0;
    // 3. The system side's monotonic clock in nanoseconds; nothing when it has none.
    virtual std::optional<std::uint64_t> monotonic_nanoseconds() = 0;
};

// This platform's bridge: no data, no calls, no clock, notices that do nothing.
std::shared_ptr<NativeBridge> make_inert_native_bridge();

// Two in-flight flags per owner of a bridge, claimed by compare-and-set: at most one command
// exchange and one retire call in flight at any time.
class NativeCallSlots {
  public:
    enum class Slot : std::uint8_t { Exchange = 0, Retire = 1 };

    class Guard {
      public:
        Guard(Guard&& other) noexcept : m_slots(std::move(other.m_slots)), m_slot(other.m_slot) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (m_slots) {
                m_slots->m_flags[static_cast<std::size_t>(m_slot)].store(false);
            }
        }

      private:
        friend class NativeCallSlots;
        Guard(std::shared_ptr<NativeCallSlots> slots, Slot slot)
            : m_slots(std::move(slots)), m_slot(slot) {}

        std::shared_ptr<NativeCallSlots> m_slots;
        Slot m_slot;
    };

    // Nothing when the slot is taken already.
    static std::optional<Guard> claim(const std::shared_ptr<NativeCallSlots>& slots, Slot slot);

    bool is_set(Slot slot) const { return m_flags[static_cast<std::size_t>(slot)].load(); }

  private:
    std::array<std::atomic<bool>, 2> m_flags{};
};

}  // namespace qb::core
