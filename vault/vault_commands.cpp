#include "vault/vault_commands.hpp"

#include <chrono>

#include "vault/json_text.hpp"
#include "vault/vault_record.hpp"
#include "webhost/main_window.hpp"

namespace qb::vault {
namespace {

using platform::StoreError;

SecureBytes text_reply(std::string_view text) {
    const auto bytes = as_bytes(text);
    return SecureBytes(bytes.begin(), bytes.end());
}

SecureBytes status_reply(std::string_view state, std::string_view backend) {
    JsonText text(64);
    text.raw("{\"state\":");
    text.string(state);
    text.raw(",\"backend\":");
    text.string(backend);
    text.raw("}");
    return std::move(text).take();
}

SecureBytes unsupported_status() {
    return status_reply("unsupported", platform::backend_kind_name(platform::BackendKind::None));
}

std::uint64_t now_milliseconds() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// The common steps of the three commands that take no arguments: the window rule, the argument
// check, the lock.
Result<VaultState::Guard, VaultError> enter(std::string_view window_label, VaultState& state,
                                            std::span<const std::byte> args) {
    if (!webhost::is_main_window(window_label) || !is_no_args(args)) {
        return fail(VaultError::denied);
    }
    auto guard = state.lock();
    if (!guard) {
        return fail(VaultError::write_failed);
    }
    return std::move(*guard);
}

// Removes a damaged record; whether that works does not change the answer.
VaultError drop_corrupt(const VaultState::Guard& guard) {
    static_cast<void>(guard->backend->remove(*guard->target));
    return VaultError::corrupt;
}

// A failed read, with a damaged record dropped on the way.
VaultError read_failure(const VaultState::Guard& guard, StoreError error) {
    const VaultError answer = vault_error_from_store(error, StoreStep::Read);
    return answer == VaultError::corrupt ? drop_corrupt(guard) : answer;
}

}  // namespace

VaultReply vault_status(std::string_view window_label, VaultState& state,
                        std::span<const std::byte> args) {
    QB_TRY_ASSIGN(VaultState::Guard guard, enter(window_label, state, args));
    if (!guard->present()) {
        return unsupported_status();
    }
    const std::string_view backend = platform::backend_kind_name(guard->backend->kind());
    auto read = guard->backend->read(*guard->target);
    if (read) {
        // Present or absent only: the bytes themselves are not looked at, and they are wiped
        // as they go.
        return status_reply(read.value() ? "present" : "absent", backend);
    }
    if (read.error() == StoreError::Locked) {
        return status_reply("locked", backend);
    }
    if (read.error() == StoreError::Unavailable) {
        return unsupported_status();
    }
    return fail(read_failure(guard, read.error()));
}

VaultReply vault_get(std::string_view window_label, VaultState& state,
                     std::span<const std::byte> args) {
    QB_TRY_ASSIGN(VaultState::Guard guard, enter(window_label, state, args));
    if (!guard->present()) {
        return fail(VaultError::unsupported);
    }
    auto read = guard->backend->read(*guard->target);
    if (!read) {
        return fail(read_failure(guard, read.error()));
    }
    if (!read.value()) {
        return fail(VaultError::absent);
    }
    const SecureBytes& blob = *read.value();
    if (blob.empty() || blob.size() > k_max_record_bytes) {
        return fail(drop_corrupt(guard));
    }
    const std::optional<Record> record = read_record(blob);
    if (!record || record->v != k_record_version || !passes_id_rule(record->user_id)
        || !passes_id_rule(record->school_id)) {
        return fail(drop_corrupt(guard));
    }
    // The blob, the record and its token are wiped as they go out of scope.
    return build_get_response(*record);
}

VaultReply vault_put(std::string_view window_label, VaultState& state,
                     std::span<const std::byte> args) {
    if (!webhost::is_main_window(window_label)) {
        return fail(VaultError::denied);
    }
    const std::optional<PutArgs> put = read_put_args(args);
    if (!put) {
        return fail(VaultError::write_failed);
    }
    const std::uint64_t saved_at = now_milliseconds();
    auto locked = state.lock();
    if (!locked) {
        return fail(VaultError::write_failed);
    }
    const VaultState::Guard& guard = *locked;
    if (!guard->present()) {
        return fail(VaultError::unsupported);
    }
    if (!passes_id_rule(put->user_id) || !passes_id_rule(put->school_id)) {
        return fail(VaultError::write_failed);
    }
    const SecureBytes record = build_record(put->token, put->user_id, put->school_id, saved_at);
    if (record.empty() || record.size() > k_max_record_bytes) {
        return fail(VaultError::write_failed);
    }
    auto written = guard->backend->write(*guard->target, record);
    if (written) {
        return text_reply("{\"ok\":true}");
    }
    return fail(vault_error_from_store(written.error(), StoreStep::Write));
}

VaultReply vault_delete(std::string_view window_label, VaultState& state,
                        std::span<const std::byte> args) {
    QB_TRY_ASSIGN(VaultState::Guard guard, enter(window_label, state, args));
    if (!guard->present()) {
        return fail(VaultError::unsupported);
    }
    auto removed = guard->backend->remove(*guard->target);
    if (removed) {
        return text_reply(removed.value() ? "{\"ok\":true,\"existed\":true}"
                                          : "{\"ok\":true,\"existed\":false}");
    }
    return fail(vault_error_from_store(removed.error(), StoreStep::Write));
}

}  // namespace qb::vault
