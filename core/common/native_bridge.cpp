/*
 * Implements the bridge that answers nothing, and the claim that turns a free slot flag into a
 * Guard, whose destruction frees it again.
 */
#include "core/common/native_bridge.hpp"

namespace qb::core {
namespace {

class InertNativeBridge final : public NativeBridge {
  public:
    std::optional<PendingNativeCall> start_call(NativeRecord /*request*/) override {
        return std::nullopt;
    }
    void notify(NativeRecord /*notice*/) override {}
    std::optional<PendingWireCall> start_wire_call(NativeRecord /*request*/,
                                                   WireDeadlineCheck /*deadline_check*/) override {
        return std::nullopt;
    }
    std::optional<std::uint64_t> monotonic_nanoseconds() override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<NativeBridge> make_inert_native_bridge() {
    return std::make_shared<InertNativeBridge>();
}

std::optional<NativeCallSlots::Guard> NativeCallSlots::claim(
    const std::shared_ptr<NativeCallSlots>& slots, Slot slot) {
    bool expected = false;
    // Test and set are one atomic step, so of two racing claims one wins. The loser must not build
    // a Guard, as its destructor would clear the winner's flag.
    if (!slots->m_flags[static_cast<std::size_t>(slot)].compare_exchange_strong(expected, true)) {
        return std::nullopt;
    }
    return Guard(slots, slot);
}

}  // namespace qb::core
