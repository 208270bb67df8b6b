/*
 * Commits a chosen save: checks that the request belongs to the current operation, decodes the
 * content and writes it as a new file. native_commit_save uses up the ticket and the target under
 * the broker lock, then calls write_new_file, which fills a temporary file, syncs it, gives it the
 * final name, syncs the folder and reads the file back. Cancellation is seen through the
 * still_live callback, asked before the temporary file is created and again before it is named. A
 * failure before the naming removes the temporary name; a later one leaves the file in place.
 */
#include "core/committed_save.hpp"

#include "core/document_content.hpp"
#include "core/file_texts.hpp"
#include "core/uuid.hpp"
#include "core/window_guard.hpp"

namespace qb::core {
namespace {

// Removes the temporary file's name, if it has one, unless it has become the target.
class TemporaryName {
  public:
    TemporaryName(platform::SaveFileSystem& files, int folder, std::string name)
        : m_files(files), m_folder(folder), m_name(std::move(name)) {}
    ~TemporaryName() {
        if (m_armed && !m_name.empty()) {
            m_files.remove_entry(m_folder, m_name);
        }
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    void keep() { m_armed = false; }

  private:
    platform::SaveFileSystem& m_files;
    int m_folder;
    std::string m_name;
    bool m_armed = true;
};

}  // namespace

Result<WrittenFile> write_new_file(platform::SaveFileSystem& files,
                                   const std::string& canonical_folder, const std::string& name,
                                   std::span<const std::byte> bytes,
                                   const std::function<bool()>& still_live) {
    auto folder = files.open_folder(canonical_folder);
    if (!folder) {
        return fail(file_text::k_folder_changed);
    }
    if (files.entry_at(folder->get(), name) != platform::Entry::Absent) {
        return fail(file_text::k_target_created_meanwhile);
    }
    if (!still_live()) {
        return fail(file_text::k_cancelled_before_write);
    }
    auto created = files.create_temp(folder->get());
    if (!created) {
        return fail(file_text::k_temp_file_failed);
    }
    platform::TempFile file = std::move(*created);
    // Declared after folder and file, so it is destroyed first, while the folder descriptor that
    // remove_entry needs is still open.
    TemporaryName temporary(files, folder->get(), file.name);
    // Taken from the bytes in memory, so the comparison after the read-back tests what reached the
    // file.
    const platform::Sha256Digest digest = platform::sha256(bytes);
    if (!files.write_all(file.fd.get(), bytes)) {
        return fail(file_text::k_write_failed);
    }
    // The contents are synced before the name is given, so that a crash does not leave the final
    // name on data that never reached the disk.
    if (!files.sync_file(file.fd.get())) {
        return fail(file_text::k_sync_failed);
    }
    if (!still_live()) {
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
    auto read = files.read_back(file.fd.get(), k_read_back_limit);
    if (!read) {
        return fail(file_text::k_read_back_failed);
    }
    file.fd.reset();
    if (read->size != bytes.size() || read->digest != digest) {
        return fail(file_text::k_verify_failed);
    }
    return WrittenFile{read->size, digest};
}

Result<SaveReceipt> native_commit_save(const webhost::Window& window, NativeFileBroker& state,
                                       std::string_view operation_id, std::string_view generation,
                                       std::string_view ticket, std::string_view content_base64) {
    QB_TRY(ensure_files_main_window(window));
    QB_TRY_ASSIGN(FileBrokerLock locked, lock_file_broker(state));
    FileBrokerState& broker = *locked;
    QB_TRY_ASSIGN(OperationHandle handle,
                  check_file_operation_key(broker, operation_id, generation));
    discard_stale_file_operation(broker);
    // A request for another operation stops here, and so does a second commit of this one, because
    // the first has moved the stage on to Committing.
    if (!broker.current || !broker.current->handle.same_key(handle)
        || broker.current->stage != FileStage::SaveTargetSelected) {
        return fail(file_text::k_save_cancelled);
    }
    // A wrong ticket returns before the target is touched, so the operation keeps its stage and
    // can still be committed with the right one.
    if (!is_uuid_v4(ticket) || !broker.current->save_target
        || broker.current->save_target->ticket != ticket) {
        return fail(file_text::k_save_ticket_invalid);
    }
    // Moved out and reset, so that a ticket works once, even if the write then fails.
    const SaveTarget target = std::move(*broker.current->save_target);
    broker.current->save_target.reset();
    broker.current->stage = FileStage::Committing;

    // From here the operation ends, whatever the outcome.
    auto outcome = [&]() -> Result<SaveReceipt> {
        // Inside the lambda a failed try returns from the lambda alone, so a decoding or writing
        // error still reaches the clean-up below.
        QB_TRY_ASSIGN(const std::vector<std::byte> bytes,
                      decode_document(content_base64, target.kind));
        QB_TRY_ASSIGN(const WrittenFile written,
                      write_new_file(state.files(), target.folder, target.name, bytes,
                                     [&handle] { return handle.is_live(); }));
        return SaveReceipt{handle.operation_id(), target.name, written.byte_length,
                           platform::to_hex(written.digest)};
    }();
    clear_file_operation_if_matches(broker, handle);
    return outcome;
}

}  // namespace qb::core
