#include "core/files/native_files.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <limits>

#include "core/common/uuid.hpp"
#include "core/files/file_texts.hpp"
#include "core/files/file_window_guard.hpp"
#include "core/files/generation.hpp"

namespace qb::core {

NativeFileBroker::NativeFileBroker(FileBrokerSeams seams) : m_seams(std::move(seams)) {}

Result<FileBrokerLock> lock_file_broker(NativeFileBroker& broker) {
    auto locked = broker.state().lock();
    if (!locked) {
        return fail(file_text::k_state_unavailable);
    }
    return std::move(*locked);
}

void remove_file_operation(FileBrokerState& state) {
    if (state.current) {
        state.current->handle.cancel();
        state.current.reset();
    }
}

void discard_stale_file_operation(FileBrokerState& state) {
    if (state.current && !state.current->handle.is_live()) {
        remove_file_operation(state);
    }
}

Result<OperationHandle> check_file_operation_key(FileBrokerState& state,
                                                 std::string_view operation_id,
                                                 std::string_view generation) {
    const auto parsed = parse_operation_generation(generation);
    if (!parsed) {
        return fail(file_text::k_invalid_generation);
    }
    discard_stale_file_operation(state);
    if (state.current && state.current->handle.generation() == *parsed
        && state.current->handle.operation_id() == operation_id) {
        return state.current->handle;
    }
    return fail(file_text::k_key_mismatch);
}

Result<OperationHandle> check_file_operation_stage(FileBrokerState& state,
                                                   std::string_view operation_id,
                                                   std::string_view generation, FileStage stage,
                                                   std::string_view wrong_stage) {
    QB_TRY_ASSIGN(OperationHandle handle,
                  check_file_operation_key(state, operation_id, generation));
    if (!file_operation_at_stage(state, handle, stage)) {
        return fail(std::string(wrong_stage));
    }
    return handle;
}

bool file_operation_at_stage(FileBrokerState& state, const OperationHandle& handle,
                             FileStage stage) {
    return file_operation_matches(state, handle) && state.current->stage == stage;
}

bool file_operation_matches(FileBrokerState& state, const OperationHandle& handle) {
    discard_stale_file_operation(state);
    return state.current && state.current->handle.same_key(handle);
}

bool clear_file_operation_if_matches(FileBrokerState& state, const OperationHandle& handle) {
    discard_stale_file_operation(state);
    if (state.current && state.current->handle.same_key(handle)) {
        remove_file_operation(state);
        return true;
    }
    return false;
}

Result<OperationHandle> claim_file_operation(FileBrokerState& state, std::string_view operation_id,
                                             std::string_view generation) {
    QB_TRY_ASSIGN(OperationHandle handle,
                  check_file_operation_key(state, operation_id, generation));
    if (state.current->stage != FileStage::Begun) {
        return fail(file_text::k_already_claimed);
    }
    state.current->stage = FileStage::Claimed;
    return handle;
}

Result<OperationHandle> claim_file_operation(NativeFileBroker& broker,
                                             std::string_view operation_id,
                                             std::string_view generation) {
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    return claim_file_operation(*locked, operation_id, generation);
}

Result<bool> file_operation_still_claimed(NativeFileBroker& broker, const OperationHandle& handle,
                                          std::string_view wrong_stage) {
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    if (!file_operation_matches(*locked, handle)) {
        return false;
    }
    if (locked->current->stage != FileStage::Claimed) {
        return fail(std::string(wrong_stage));
    }
    return true;
}

FileOperationEndGuard::~FileOperationEndGuard() {
    if (m_armed) {
        auto locked = m_broker.state().lock_even_if_poisoned();
        clear_file_operation_if_matches(*locked, m_handle);
    }
}

Result<Capabilities> native_file_capabilities(const webhost::Window& window) {
    QB_TRY(ensure_files_main_window(window));
    return Capabilities{};
}

Result<BeginReceipt> native_begin_file_operation(const webhost::Window& window,
                                                 const std::shared_ptr<NativeFileBroker>& broker,
                                                 const std::string& operation_id,
                                                 const asio::any_io_executor& runtime) {
    QB_TRY(ensure_files_main_window(window));
    std::optional<OperationHandle> begun;
    {
        QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(*broker));
        FileBrokerState& state = *locked;
        discard_stale_file_operation(state);
        if (!is_uuid_v4(operation_id)) {
            return fail(file_text::k_invalid_operation_id);
        }
        if (state.current) {
            return fail(file_text::k_operation_in_progress);
        }
        if (state.recent_ids.contains(operation_id)) {
            return fail(file_text::k_operation_id_reused);
        }
        if (state.generation_counter == std::numeric_limits<std::uint64_t>::max()) {
            return fail(file_text::k_generations_exhausted);
        }
        const std::uint64_t generation = state.generation_counter + 1;
        const auto deadline =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(broker->lifetime());
        OperationHandle handle(operation_id, deadline, generation);
        state.generation_counter = generation;
        state.recent_ids.add(operation_id);
        state.current = FileOperation{handle, std::nullopt, {}, FileStage::Begun};
        begun = std::move(handle);
    }
    start_file_deadline_watcher(runtime, broker, *begun);
    return BeginReceipt{operation_id, format_generation(begun->generation())};
}

Result<bool> native_cancel_file_operation(const webhost::Window& window, NativeFileBroker& broker,
                                          std::string_view operation_id,
                                          std::string_view generation) {
    QB_TRY(ensure_files_main_window(window));
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    FileBrokerState& state = *locked;
    if (!parse_operation_generation(generation)) {
        return fail(file_text::k_invalid_generation);
    }
    auto handle = check_file_operation_key(state, operation_id, generation);
    if (!handle) {
        return false;
    }
    // A save already renaming its file cannot be stopped; it ends the operation itself.
    if (state.current->stage == FileStage::Renaming) {
        return false;
    }
    return clear_file_operation_if_matches(state, *handle);
}

namespace {

asio::awaitable<void> watch_file_deadline(std::shared_ptr<NativeFileBroker> broker,
                                          OperationHandle handle) {
    using namespace asio::experimental::awaitable_operators;
    if (handle.is_live()) {
        CancelReceiver cancel = handle.subscribe();
        asio::steady_timer deadline(co_await asio::this_coro::executor, handle.deadline());
        const auto token = asio::experimental::as_tuple(asio::use_awaitable);
        while (!cancel.cancelled_or_closed() && !deadline_passed(handle.deadline())) {
            co_await (cancel.wait_for_change() || deadline.async_wait(token));
            cancel.consume_change();
        }
    }
    auto locked = broker->state().lock();
    if (locked) {
        clear_file_operation_if_matches(**locked, handle);
    }
}

}  // namespace

void start_file_deadline_watcher(const asio::any_io_executor& runtime,
                                 std::shared_ptr<NativeFileBroker> broker, OperationHandle handle) {
    // On a strand of its own: the two sides of the watcher's `||` may otherwise finish and
    // cancel each other from two workers at once.
    asio::co_spawn(asio::make_strand(runtime),
                   watch_file_deadline(std::move(broker), std::move(handle)), asio::detached);
}

}  // namespace qb::core
