/*
 * Saves a document under a new name by writing a temporary file in the target folder, naming it
 * and reading it back to compare size and digest. native_commit_save first takes the save target
 * out of the broker, then checks the content and passes two callbacks to write_new_file. The stage
 * goes from SaveTargetSelected to Committing and, just before the naming, to Renaming. The broker
 * is locked for those changes, not while the file is written.
 */
#include "core/files/committed_save.hpp"

#include "core/common/document_content.hpp"
#include "core/common/uuid.hpp"
#include "core/files/file_texts.hpp"
#include "core/files/file_window_guard.hpp"

namespace qb::core {
namespace {

// Removes the temporary file's name, if it has one, unless it has become the target.
class TemporaryName {
  public:
    TemporaryName(platform::SaveFileSystem& files, int folder, std::string name)
        : m_files(files), m_folder(folder), m_name(std::move(name)) {}
    // Covers each early return between the creation of the temporary file and keep(), so a failed
    // write, sync or rename also asks for the name's removal.
    ~TemporaryName() {
        if (m_armed && !m_name.empty()) {
            m_files.remove_entry(m_folder, m_name);
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    void keep() { m_armed = false; }

  private:
    // Neither the file system nor the folder descriptor is owned, so the folder must stay open
    // longer than this object; write_new_file ensures that by declaring the folder first.
    platform::SaveFileSystem& m_files;
    int m_folder;
    std::string m_name;
    bool m_armed = true;
};

}  // namespace

Result<WrittenFile> write_new_file(platform::SaveFileSystem& files,
                                   const std::string& canonical_folder, const std::string& name,
                                   const CheckedDocument& document, const CommitChecks& checks) {
    auto folder = files.open_folder(canonical_folder);
    if (!folder) {
        return fail(file_text::k_folder_changed);
    }
    // Asked before anything is written, so a target that already exists is refused without
    // creating a temporary file.
    if (files.entry_at(folder->get(), name) != platform::Entry::Absent) {
        return fail(file_text::k_target_created_meanwhile);
    }
    if (!checks.still_live()) {
        return fail(file_text::k_cancelled_before_write);
    }
    auto created = files.create_temp(folder->get());
    if (!created) {
        return fail(file_text::k_temp_file_failed);
    }
    platform::TempFile file = std::move(*created);
    TemporaryName temporary(files, folder->get(), file.name);
    const auto written = for_each_document_piece(document, [&](std::span<const std::byte> piece) {
        return files.write_all(file.fd.get(), piece);
    });
    if (!written) {
        return fail(file_text::k_write_failed);
    }
    // Synced before the naming, so that after a crash the final name does not stand for content
    // that never reached the disk.
    if (!files.sync_file(file.fd.get())) {
        return fail(file_text::k_sync_failed);
    }
    // Not a mere question like still_live: a yes also moves the operation to Renaming, so it
    // belongs directly before give_name. A no leaves the target name unused.
    if (!checks.may_rename()) {
        return fail(file_text::k_cancelled_before_rename);
    }
    if (!files.give_name(folder->get(), file, name)) {
        return fail(file_text::k_rename_failed);
    }
    temporary.keep();
    // The file is complete under its name from here on; what fails now is reported as unverified
    // and the file stays for the user to check.
    if (!files.sync_folder(folder->get())) {
        return fail(file_text::k_verify_failed);
    }
    // Reads through the descriptor that was written, not through the name, so the comparison
    // concerns this very file.
    auto read = files.read_back(file.fd.get(), k_read_back_limit);
    if (!read) {
        return fail(file_text::k_read_back_failed);
    }
    file.fd.reset();
    if (read->size != document.byte_length || read->digest != document.digest) {
        return fail(file_text::k_verify_failed);
    }
    return WrittenFile{read->size, document.digest};
}

namespace {

// Under the lock: the key, the stage and the ticket checked, then the save target
// taken out of the operation.
Result<std::pair<OperationHandle, SaveTarget>> take_save_target(NativeFileBroker& broker,
                                                                std::string_view operation_id,
                                                                std::string_view generation,
                                                                std::string_view ticket) {
    // Held until the return, so two commits cannot both pass the checks and take the same target.
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(broker));
    FileBrokerState& state = *locked;
    QB_TRY_ASSIGN(
        OperationHandle handle,
        check_file_operation_stage(state, operation_id, generation, FileStage::SaveTargetSelected,
                                   file_text::k_save_cancelled));
    FileOperation& operation = *state.current;
    // A refusal here changes nothing: stage and target stay, and the caller has no end guard yet,
    // so the operation remains open.
    if (!is_uuid_v4(ticket) || !operation.save_target || operation.save_target->ticket != ticket) {
        return fail(file_text::k_save_ticket_invalid);
    }
    SaveTarget target = std::move(*operation.save_target);
    // Moving from the optional's value leaves the optional engaged, hence the reset. With the
    // stage moved on as well, a second commit with the same ticket fails the stage check.
    operation.save_target.reset();
    operation.stage = FileStage::Committing;
    return std::pair{std::move(handle), std::move(target)};
}

// Under the lock: the operation is still this commit's and live, and from now on renaming.
bool begin_rename(NativeFileBroker& broker, const OperationHandle& handle) {
    // An unusable lock counts as a no, which write_new_file reports as cancelled before the
    // rename.
    auto locked = lock_file_broker(broker);
    if (!locked || !file_operation_at_stage(**locked, handle, FileStage::Committing)
        || !handle.is_live()) {
        return false;
    }
    (*locked)->current->stage = FileStage::Renaming;
    return true;
}

}  // namespace

Result<SaveReceipt> native_commit_save(const webhost::Window& window, NativeFileBroker& broker,
                                       std::string_view operation_id, std::string_view generation,
                                       std::string_view ticket, std::string_view content_base64) {
    QB_TRY(ensure_files_main_window(window));
    QB_TRY_ASSIGN(const auto taken, take_save_target(broker, operation_id, generation, ticket));
    const OperationHandle& handle = taken.first;
    const SaveTarget& target = taken.second;
    // From here the operation ends, whatever the outcome.
    const FileOperationEndGuard end_guard(broker, handle);
    // Needs the kind from the target, so it runs after the target is taken; content that fails
    // here therefore ends the operation too.
    QB_TRY_ASSIGN(const CheckedDocument document, check_document(content_base64, target.kind));
    const CommitChecks checks{[&handle] { return handle.is_live(); },
                              [&] { return begin_rename(broker, handle); }};
    QB_TRY_ASSIGN(const WrittenFile written,
                  write_new_file(broker.files(), target.folder, target.name, document, checks));
    return SaveReceipt{handle.operation_id(), target.name, written.byte_length,
                       platform::to_hex(written.digest)};
}

}  // namespace qb::core
