// Committing a document to the save target that the user picked: the content checked, written to
// a new temporary file in the chosen folder, flushed, renamed to the chosen name without ever
// replacing an existing file, and read back. Whatever fails before the rename leaves no file
// under the chosen name and no temporary file; the texts say what may be on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/common/document_content.hpp"
#include "core/files/native_files.hpp"
#include "platform/save_files.hpp"

namespace qb::core {

// The read-back is bounded one byte above the largest document.
inline constexpr std::uint64_t k_read_back_limit = 33'554'433;

struct WrittenFile {
    std::uint64_t byte_length = 0;
    platform::Sha256Digest digest{};
};

// When a commit may go on: `still_live` is asked before the temporary file is created, and
// `may_rename` just before the rename, after which nothing stops the commit.
struct CommitChecks {
    std::function<bool()> still_live;
    std::function<bool()> may_rename;
};

// The file steps of a commit (from the folder check on): `document` becomes the new file `name`
// in `canonical_folder`, or the step's text.
Result<WrittenFile> write_new_file(platform::SaveFileSystem& files,
                                   const std::string& canonical_folder, const std::string& name,
                                   const CheckedDocument& document, const CommitChecks& checks);

// Runs as a task. It takes the broker's lock only to take the ticket, to re-check the operation
// before the rename and to end it, never across the file work, so a cancel meanwhile is answered
// at once and stops the save at its next check. Once it has taken the ticket it ends the
// operation, whatever its outcome.
Result<SaveReceipt> native_commit_save(const webhost::Window& window, NativeFileBroker& broker,
                                       std::string_view operation_id, std::string_view generation,
                                       std::string_view ticket, std::string_view content_base64);

}  // namespace qb::core
