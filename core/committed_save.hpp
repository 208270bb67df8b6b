// Committing a document to the save target that the user picked: the content checked, written to
// a new temporary file in the chosen folder, flushed, renamed to the chosen name without ever
// replacing an existing file, and read back. Whatever fails before the rename leaves no file
// under the chosen name and no temporary file; the texts say what may be on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "core/native_files.hpp"
#include "platform/save_files.hpp"

namespace qb::core {

// The read-back is bounded one byte above the largest document.
inline constexpr std::uint64_t k_read_back_limit = 33'554'433;

struct WrittenFile {
    std::uint64_t byte_length = 0;
    platform::Sha256Digest digest{};
};

// The file steps of a commit (from the folder check on): `bytes` becomes the new file `name` in
// `canonical_folder`, or the step's text. `still_live` is asked before writing and before
// renaming.
Result<WrittenFile> write_new_file(platform::SaveFileSystem& files,
                                   const std::string& canonical_folder, const std::string& name,
                                   std::span<const std::byte> bytes,
                                   const std::function<bool()>& still_live);

// Runs as a task and holds the broker's lock for its whole body. Once it has taken the ticket it
// ends the operation, whatever its outcome.
Result<SaveReceipt> native_commit_save(const webhost::Window& window, NativeFileBroker& state,
                                       std::string_view operation_id, std::string_view generation,
                                       std::string_view ticket, std::string_view content_base64);

}  // namespace qb::core
