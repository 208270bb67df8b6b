#include "core/lan/android_scope.hpp"

#include <asio/co_spawn.hpp>

namespace qb::core {

AndroidScopeLease::~AndroidScopeLease() {
    retire_android_scope(*this);
}

namespace {

template <typename Outcome>
NativeDeliveryPlan<Outcome> retire_plan(const AndroidScope& scope) {
    NativeDeliveryPlan<Outcome> plan;
    plan.deadline = scope.clock->now() + k_scope_retire_lifetime;
    plan.slots = scope.slots;
    plan.slot = NativeCallSlots::Slot::Retire;
    plan.predicate = always_live();
    plan.clock = scope.clock;
    // A retire that the system side never ends must not keep the scope's later retires out.
    plan.release_slot_at_deadline = true;
    return plan;
}

void retire_with_call(const asio::any_io_executor& executor, AndroidScopeLease& lease) {
    const std::shared_ptr<AndroidScope>& scope = lease.scope();
    auto plan = retire_plan<NativeRecord>(*scope);
    plan.factory = std::make_shared<const std::function<std::optional<PendingNativeCall>()>>(
        [scope, flags = lease.flags(), notice = lease.notice(),
         request = scope_retire_request(lease.key())]() -> std::optional<PendingNativeCall> {
            if (flags->retire_done.exchange(true)) {
                return std::nullopt;  // another retire of this lease got its call first
            }
            send_notice_once(*scope->notices, notice, *flags);
            return scope->bridge->start_call(request);
        });
    spawn_scope_retire_call(executor, std::move(plan));
}

void retire_with_wire(const asio::any_io_executor& executor, AndroidScopeLease& lease,
                      const AndroidWireRequest& wire) {
    const std::shared_ptr<AndroidScope>& scope = lease.scope();
    auto plan = retire_plan<WireOutcome>(*scope);
    const Deadline deadline = plan.deadline;
    plan.factory = std::make_shared<const std::function<std::optional<PendingWireCall>()>>(
        [scope, flags = lease.flags(), notice = lease.notice(), request = wire_request_record(wire),
         deadline]() -> std::optional<PendingWireCall> {
            if (flags->retire_done.exchange(true)) {
                return std::nullopt;
            }
            send_notice_once(*scope->notices, notice, *flags);
            WireDeadlineCheck check = [clock = scope->clock, deadline]() -> Result<void, LanError> {
                if (clock->passed(deadline)) {
                    return fail(lan_error_for_code(lan_code::k_timeout));
                }
                return {};
            };
            return scope->bridge->start_wire_call(request, std::move(check));
        });
    // A reply after the wait has ended still says whether the job may have started.
    plan.fallback = [wire](const WireOutcome& late) {
        static_cast<void>(handle_android_wire_outcome(late, wire));
    };
    spawn_scope_retire(executor, std::move(plan), [wire](MobileWait<WireOutcome> wait) {
        return exchange_android_wire(std::move(wait), wire);
    });
}

}  // namespace

void retire_android_scope(AndroidScopeLease& lease) {
    lease.retire_requested.store(true);
    const std::shared_ptr<AndroidScope>& scope = lease.scope();
    if (lease.state.load() != 0 || lease.flags()->retire_done.load() || scope->closed.load()) {
        return;
    }
    const auto executor = scope->runtime.executor();
    if (!executor) {
        return;
    }
    if (lease.pending_wire() && lease.wire_state.load() == 0) {
        retire_with_wire(*executor, lease, *lease.pending_wire());
    } else {
        retire_with_call(*executor, lease);
    }
}

}  // namespace qb::core
