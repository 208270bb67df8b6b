/*
 * Supplies the liveness test that both halves of a wait share, with the always-true predicate and
 * the throw for broken invariants.
 */
#include "core/common/native_mobile_wait.hpp"

namespace qb::core {

LivenessPredicate always_live() {
    static const LivenessPredicate predicate =
        std::make_shared<const std::function<bool()>>([] { return true; });
    return predicate;
}

Liveness check_operation_liveness(const CancelReceiver& cancel, Deadline deadline,
                                  const LivenessPredicate& predicate, const MonotonicClock& clock) {
    if (cancel.value()) {
        return Liveness::Cancelled;
    }
    if (clock.passed(deadline)) {
        return Liveness::Expired;
    }
    const bool current = (*predicate)();
    if (cancel.value()) {
        return Liveness::Cancelled;
    }
    if (clock.passed(deadline)) {
        return Liveness::Expired;
    }
    // A false predicate counts as Cancelled; Expired comes from the clock alone, and a cancel is
    // reported first when both hold.
    return current ? Liveness::Live : Liveness::Cancelled;
}

void broken_invariant(const char* message) {
    throw std::logic_error(message);
}

}  // namespace qb::core
