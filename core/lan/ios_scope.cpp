#include "core/lan/ios_scope.hpp"

namespace qb::core {

IosScopeLease::~IosScopeLease() {
    retire_ios_scope(*this);
}

void retire_ios_scope(IosScopeLease& lease) {
    lease.retire_requested.store(true);
    const std::shared_ptr<IosScope>& scope = lease.scope();
    send_notice_once(*scope->bridge, lease.notice(), *lease.flags());
    if (lease.state.load() != 0 || lease.flags()->retire_done.load() || scope->closed.load()) {
        return;
    }
    const auto executor = scope->runtime.executor();
    if (!executor) {
        return;
    }
    NativeDeliveryPlan<NativeRecord> plan;
    plan.deadline = scope->clock->now() + k_scope_retire_lifetime;
    plan.slots = scope->slots;
    plan.slot = NativeCallSlots::Slot::Retire;
    plan.predicate = always_live();
    plan.clock = scope->clock;
    // A retire that the system side never ends must not keep the scope's later retires out.
    plan.release_slot_at_deadline = true;
    plan.factory = std::make_shared<const std::function<std::optional<PendingNativeCall>()>>(
        [bridge = scope->bridge, flags = lease.flags(),
         request = scope_retire_request(lease.key())]() -> std::optional<PendingNativeCall> {
            if (flags->retire_done.exchange(true)) {
                return std::nullopt;  // another retire of this lease got its call first
            }
            return bridge->start_call(request);
        });
    spawn_scope_retire_call(*executor, std::move(plan));
}

}  // namespace qb::core
