// The steps that export and share commands share: the checks before a command acts, the cancel's
// search and the commit of a step. A refusal carries the operation it concerns, and each family
// writes it with its own texts.
#include "core/common/window_guard.hpp"
#include "core/export/native_export.hpp"

namespace qb::core {
namespace {

ExportError invalid_request(bool may_have_exported = false) {
    return export_error(ExportCode::InvalidRequest, may_have_exported);
}

bool mode_allows(ExportMode mode, ExportFormat format) {
    return mode == ExportMode::Full || (mode == ExportMode::CsvOnly && format == ExportFormat::Csv);
}

Result<void, KeyedRefusal> refuse(ExportError error, ExportOperationRef op = nullptr) {
    return fail(KeyedRefusal{error, std::move(op)});
}

// Where the families commit a step differently.
struct CommitRules {
    // Share's step runs within the system side's exchange, which must not wait on a holder.
    bool waits_for_lock;
    // The step is out of turn.
    ExportCode out_of_turn;
    // The operation's lock is unusable.
    ExportCode unusable;
    // Not current any more: the commit retires it (export), or the exchange's end does (share).
    bool retires_when_stale;
};

constexpr CommitRules k_export_commit{true, ExportCode::InvalidRequest, ExportCode::InvalidRequest,
                                      true};
constexpr CommitRules k_share_commit{false, ExportCode::Busy, ExportCode::InvalidResponse, false};

const CommitRules& commit_rules_of(ExportFamily family) {
    return family == ExportFamily::Export ? k_export_commit : k_share_commit;
}

using StateGuard = PoisonableMutex<ExportOperationState>::Guard;

// The operation's lock as the family's rules take it; else the refusal. An unusable lock cannot
// tell whether something went out, so it says something may have; a held one only that it is
// busy.
Result<StateGuard, ExportError> hold_for_commit(ExportOperation& op, const CommitRules& rules) {
    if (rules.waits_for_lock) {
        auto locked = op.state.lock();
        if (!locked) {
            return fail(export_error(rules.unusable, true));
        }
        return std::move(*locked);
    }
    auto locked = op.state.try_lock();
    if (const auto* refusal =
            std::get_if<PoisonableMutex<ExportOperationState>::Refusal>(&locked)) {
        return fail(*refusal == PoisonableMutex<ExportOperationState>::Refusal::Held
                        ? export_error(ExportCode::Busy)
                        : export_error(rules.unusable, true));
    }
    return std::move(std::get<StateGuard>(locked));
}

}  // namespace

RecordVersion record_version_of(ExportFamily family) {
    return family == ExportFamily::Export ? RecordVersion::Export : RecordVersion::Share;
}

ExportResult<void> NativeExportBroker::ensure_enabled(ExportFamily family) {
    return family == ExportFamily::Export ? ensure_export_enabled() : ensure_share_enabled();
}

Result<void, KeyedRefusal> NativeExportBroker::check_version(ExportFamily family,
                                                             std::uint8_t version,
                                                             const ExportKeyTexts* key) {
    if (version == version_number(record_version_of(family))) {
        return {};
    }
    if (key == nullptr) {
        return refuse(invalid_request());
    }
    auto found = find(key->operation_id, key->generation, family);
    if (found) {
        return refuse(invalid_request(), std::move(found).value());
    }
    // Export names what the search found wrong; share only that the version is.
    return refuse(family == ExportFamily::Export ? found.error() : invalid_request());
}

ExportResult<ExportOperationRef> NativeExportBroker::open(const webhost::Window& window,
                                                          ExportFamily family, std::uint8_t version,
                                                          std::string_view operation_id,
                                                          const ExportDocument& document) {
    QB_TRY(ensure_export_main_window(window));
    if (auto checked = check_version(family, version, nullptr); !checked) {
        return fail(checked.error().error);
    }
    if (!mode_allows(mode, document.format)) {
        return fail(export_error(ExportCode::Unsupported));
    }
    QB_TRY(ensure_enabled(family));
    QB_TRY_ASSIGN(const UuidBytes id, check_export_id(operation_id));
    return begin(id, document, family);
}

Result<ExportClaim, KeyedRefusal> NativeExportBroker::claim(const webhost::Window& window,
                                                            ExportFamily family,
                                                            std::uint8_t version,
                                                            const ExportKeyTexts& key,
                                                            SwitchGate gate) {
    if (auto guard = ensure_export_main_window(window); !guard) {
        return fail(KeyedRefusal{guard.error(), nullptr});
    }
    if (auto checked = check_version(family, version, &key); !checked) {
        return fail(std::move(checked).error());
    }
    if (gate == SwitchGate::Checked) {
        if (auto enabled = ensure_enabled(family); !enabled) {
            return fail(KeyedRefusal{enabled.error(), nullptr});
        }
    }
    auto found = find(key.operation_id, key.generation, family);
    if (!found) {
        return fail(KeyedRefusal{found.error(), nullptr});
    }
    const ExportOperationRef op = std::move(found).value();
    auto claimed = ExportClaim::take(op);
    if (!claimed) {
        return fail(KeyedRefusal{export_error(ExportCode::Busy), op});
    }
    return std::move(*claimed);
}

Result<CancelTarget, KeyedRefusal> NativeExportBroker::cancel(const webhost::Window& window,
                                                              ExportFamily family,
                                                              std::uint8_t version,
                                                              const ExportKeyTexts& key) {
    if (auto guard = ensure_export_main_window(window); !guard) {
        return fail(KeyedRefusal{guard.error(), nullptr});
    }
    if (auto checked = check_version(family, version, &key); !checked) {
        return fail(std::move(checked).error());
    }
    const auto id = parse_export_family_id(key.operation_id);
    const auto generation = parse_export_family_id(key.generation);
    if (!id || !generation) {
        return fail(KeyedRefusal{invalid_request(), nullptr});
    }
    CancelTarget target{SystemKey{*id, *generation}, nullptr};
    if (auto found = find(key.operation_id, key.generation, family)) {
        target.op = std::move(found).value();
        retire(target.op, ExportPhase::Cancelled);
    }
    return target;
}

bool NativeExportBroker::retire_if_stale(const ExportOperationRef& op) {
    if (is_current(*op)) {
        return false;
    }
    if (op->active.load()) {
        retire(op, ExportPhase::Expired);
    }
    return true;
}

ExportResult<void> NativeExportBroker::check_may_prepare(const ExportOperationRef& op) {
    bool may_prepare = false;
    if (auto locked = op->state.lock()) {
        may_prepare = (*locked)->can_prepare();
    }
    // The flag is read under the operation's lock, so it is asked once that is let go.
    if (!may_prepare) {
        return fail(op->flagged(invalid_request()));
    }
    return {};
}

ExportResult<void> NativeExportBroker::commit(const ExportOperationRef& op,
                                              const ExportStep& step) {
    const CommitRules& rules = commit_rules_of(op->family);
    // The full test reads the broker's slot; in the hold only what a cancel or the deadline
    // changes is read again.
    if (is_current(*op)) {
        auto held = hold_for_commit(*op, rules);
        if (!held) {
            return fail(held.error());
        }
        ExportOperationState& s = **held;
        if (op->active.load() && clock->now() < op->local_deadline) {
            const bool in_turn = step.kind == ExportStep::Kind::Prepare
                                     ? s.can_prepare()
                                     : s.can_present(step.ticket);
            if (!in_turn) {
                return fail(export_error(rules.out_of_turn, s.may_have_gone_out));
            }
            if (step.kind == ExportStep::Kind::Prepare) {
                s.start_preparing(step.content);
            } else {
                s.start_presenting();
            }
            return {};
        }
    }
    // Out of the hold: the retire takes the operation's lock.
    return fail(rules.retires_when_stale ? expire(op) : export_error(ExportCode::Expired));
}

}  // namespace qb::core
