#include "core/files/save_target.hpp"

#include <filesystem>

#include "core/common/utf8.hpp"
#include "core/common/uuid.hpp"
#include "core/files/dialog_wait.hpp"
#include "core/files/file_names.hpp"
#include "core/files/file_texts.hpp"
#include "core/files/file_window_guard.hpp"

namespace qb::core {
namespace {

Selection cancelled(const OperationHandle& handle) {
    return Selection{false, handle.operation_id(), std::nullopt, std::nullopt};
}

// Without the broker's lock, since it asks the file system: the chosen path as a target, or
// the reason it cannot be one.
Result<SaveTarget> check_chosen_path(const std::string& chosen, SaveKind kind) {
    const std::filesystem::path path(chosen);
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
        return fail(file_text::k_chosen_name_invalid);
    }
    if (!check_save_file_name(name, kind)) {
        return fail(file_text::k_invalid_save_name);
    }
    if (platform::entry_at_path(chosen) == platform::Entry::Present) {
        return fail(file_text::k_target_exists);
    }
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) {
        return fail(file_text::k_folder_invalid);
    }
    auto folder = platform::resolve_path(parent.string());
    if (!folder) {
        return fail(file_text::k_folder_inaccessible);
    }
    if (!folder->is_directory) {
        return fail(file_text::k_not_a_folder);
    }
    SaveTarget target;
    target.target_path = (std::filesystem::path(folder->path) / name).string();
    target.folder = folder->path;
    target.name = name;
    target.kind = kind;
    return target;
}

// The end of the selection: the chosen path becomes the operation's save target, or the
// command ends with the reason it cannot. The lock is held for the checks of the operation and
// for storing the target, not while the file system is asked.
Result<Selection> store_save_target(NativeFileBroker& broker, const OperationHandle& handle,
                                    const std::string& chosen, SaveKind kind,
                                    FileOperationEndGuard& end_guard) {
    QB_TRY_ASSIGN(const bool current,
                  file_operation_still_claimed(broker, handle, file_text::k_save_stage_invalid));
    if (!current) {
        return cancelled(handle);
    }
    QB_TRY_ASSIGN(SaveTarget target, check_chosen_path(chosen, kind));
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    FileBrokerState& state = *locked;
    if (!file_operation_at_stage(state, handle, FileStage::Claimed)) {
        return cancelled(handle);
    }
    target.ticket = new_ticket();
    Selection selection{true, handle.operation_id(), target.ticket, target.name};
    state.current->save_target = std::move(target);
    state.current->stage = FileStage::SaveTargetSelected;
    end_guard.disarm();
    return selection;
}

}  // namespace

asio::awaitable<Result<Selection>> native_select_save_target(
    std::shared_ptr<const webhost::Window> window, std::shared_ptr<NativeFileBroker> state,
    std::string operation_id, std::string generation, std::string filename, SaveKind kind) {
    QB_CO_TRY(ensure_files_main_window(*window));
    if (!check_save_file_name(filename, kind)) {
        co_return fail(file_text::k_invalid_save_name);
    }
    QB_CO_TRY_ASSIGN(const OperationHandle handle,
                     claim_file_operation(*state, operation_id, generation));
    FileOperationEndGuard end_guard(*state, handle);

    platform::FileDialogRequest request;
    request.mode = platform::DialogMode::SaveFile;
    request.parent_label = window->label();
    request.title = file_text::k_save_dialog_title;
    request.suggested_name = filename;
    request.filter_name = std::string(save_kind_text(kind));
    request.extensions = {std::string(save_kind_text(kind))};
    DialogWait waited = co_await show_dialog_and_wait(state->dialogs(), std::move(request), handle);

    QB_CO_TRY(check_dialog_wait(waited, handle));
    if (waited.answer.cancelled) {
        co_return cancelled(handle);
    }
    // One new file: anything but exactly one local, absolute path is not a save target.
    const auto& locations = waited.answer.locations;
    if (locations.size() != 1 || locations.front().kind != platform::DialogLocation::Kind::Path
        || !locations.front().text.starts_with('/')) {
        co_return fail(file_text::k_target_not_local);
    }
    co_return store_save_target(*state, handle, locations.front().text, kind, end_guard);
}

}  // namespace qb::core
