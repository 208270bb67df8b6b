// The file broker: at most one file operation at a time, begun by the page under an id of its
// choosing, living at most 180 seconds, opening at most one system file window, and ended by
// completion, cancellation, expiry or failure. The page never sees a path or a handle. Save
// targets and committed saves are in save_target.hpp and committed_save.hpp, image picking and
// reading in image_selection.hpp.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/poisonable_mutex.hpp"
#include "base/result.hpp"
#include "core/common/operation_handle.hpp"
#include "core/files/file_records.hpp"
#include "core/files/recent_ids.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/save_files.hpp"
#include "webhost/window.hpp"

namespace qb::core {

enum class FileStage : std::uint8_t {
    Begun = 0,
    Claimed = 1,  // the operation's one system file window has been opened
    SaveTargetSelected = 2,
    ImagesSelected = 3,
    Committing = 4,  // the commit has taken the save target
    // The commit has passed its last check and is renaming its file into place; a cancel no
    // longer stops it, and the commit ends the operation itself.
    Renaming = 5,
};

struct FileOperation {
    OperationHandle handle;
    std::optional<SaveTarget> save_target;
    std::map<std::string, SelectedImage> images;  // by ticket
    FileStage stage = FileStage::Begun;
};

struct FileBrokerState {
    RecentIds recent_ids;
    std::optional<FileOperation> current;
    std::uint64_t generation_counter = 0;
};

inline constexpr std::chrono::seconds k_file_operation_lifetime{180};

// What the broker reaches the system through. Tests give scripted dialogs, wrapped file steps
// and a short lifetime.
struct FileBrokerSeams {
    std::shared_ptr<platform::FileDialogs> dialogs;
    platform::SaveFileSystem* files = nullptr;
    std::chrono::nanoseconds lifetime = k_file_operation_lifetime;
};

class NativeFileBroker {
  public:
    // The given seams (start-up hands it the system's); no current operation, no recent ids,
    // generation 0.
    explicit NativeFileBroker(FileBrokerSeams seams);

    PoisonableMutex<FileBrokerState>& state() { return m_state; }
    platform::FileDialogs& dialogs() const { return *m_seams.dialogs; }
    platform::SaveFileSystem& files() const { return *m_seams.files; }
    std::chrono::nanoseconds lifetime() const { return m_seams.lifetime; }

  private:
    FileBrokerSeams m_seams;
    PoisonableMutex<FileBrokerState> m_state;
};

using FileBrokerLock = PoisonableMutex<FileBrokerState>::Guard;

// The operations on the state, always under the broker's lock.
Result<FileBrokerLock> lock_file_broker(NativeFileBroker& broker);
// Removes the current operation, cancelling its handle first.
void remove_file_operation(FileBrokerState& state);
void discard_stale_file_operation(FileBrokerState& state);
// The generation text, a stale discard, then the key; a clone of the current handle.
Result<OperationHandle> check_file_operation_key(FileBrokerState& state,
                                                 std::string_view operation_id,
                                                 std::string_view generation);
// The key check, then the current operation must still have that key and be at `stage`;
// otherwise `wrong_stage`. Nothing about the operation changes.
Result<OperationHandle> check_file_operation_stage(FileBrokerState& state,
                                                   std::string_view operation_id,
                                                   std::string_view generation, FileStage stage,
                                                   std::string_view wrong_stage);
bool file_operation_matches(FileBrokerState& state, const OperationHandle& handle);
// Whether the current operation is still `handle`'s and at `stage`: the re-check, under the lock,
// of work done without it before its result is stored.
bool file_operation_at_stage(FileBrokerState& state, const OperationHandle& handle,
                             FileStage stage);
bool clear_file_operation_if_matches(FileBrokerState& state, const OperationHandle& handle);
// The key check, then stage Begun to Claimed: one system file window per operation.
Result<OperationHandle> claim_file_operation(FileBrokerState& state, std::string_view operation_id,
                                             std::string_view generation);
// The same, taking the broker's lock for the claim alone (a file window is then shown without it).
Result<OperationHandle> claim_file_operation(NativeFileBroker& broker,
                                             std::string_view operation_id,
                                             std::string_view generation);

// After a file window: whether the operation is still `handle`'s, at the claimed stage (false
// when it has ended; `wrong_stage` when it has moved on), taking the lock for the check alone.
Result<bool> file_operation_still_claimed(NativeFileBroker& broker, const OperationHandle& handle,
                                          std::string_view wrong_stage);

// Removes the operation when a file-window command ends in anything but "selected", also when
// its task is abandoned; a poisoned lock does not stop the removal.
class FileOperationEndGuard {
  public:
    FileOperationEndGuard(NativeFileBroker& broker, OperationHandle handle)
        : m_broker(broker), m_handle(std::move(handle)) {}
    ~FileOperationEndGuard();
    FileOperationEndGuard(const FileOperationEndGuard&) = delete;
    FileOperationEndGuard& operator=(const FileOperationEndGuard&) = delete;

    void disarm() { m_armed = false; }

  private:
    NativeFileBroker& m_broker;
    OperationHandle m_handle;
    bool m_armed = true;
};

// The commands answered inline on the main thread. They take the broker's lock, which nobody
// holds across file or system work, so they never wait for a worker's input or output.
Result<Capabilities> native_file_capabilities(const webhost::Window& window);
// Starts the operation's deadline watcher on `runtime`.
Result<BeginReceipt> native_begin_file_operation(const webhost::Window& window,
                                                 const std::shared_ptr<NativeFileBroker>& broker,
                                                 const std::string& operation_id,
                                                 const asio::any_io_executor& runtime);
Result<bool> native_cancel_file_operation(const webhost::Window& window, NativeFileBroker& broker,
                                          std::string_view operation_id,
                                          std::string_view generation);

// Removes the operation from the broker once it is cancelled or past its deadline, even when no
// further command arrives. Never answers the page.
void start_file_deadline_watcher(const asio::any_io_executor& runtime,
                                 std::shared_ptr<NativeFileBroker> broker, OperationHandle handle);

}  // namespace qb::core
