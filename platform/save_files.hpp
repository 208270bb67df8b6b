// The file-system steps of a committed save, one call per step so that the caller can name the
// step that failed: the folder opened once and used by descriptor from then on, a temporary file
// created new in the folder (unnamed where the file system allows it), its bytes written and
// flushed, the naming that never replaces an existing entry, the flush of the folder, and the
// read-back through the still-open file.
// `system_save_files()` is the real one; tests wrap it to make one step fail.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.hpp"
#include "platform/sha256.hpp"
#include "platform/unique_fd.hpp"

namespace qb::platform {

// Whether a name is taken, tested without following a final link. A name that cannot be tested
// counts as taken, so that nothing is written over what could not be seen.
enum class Entry { Absent, Present };

struct TempFile {
    UniqueFd fd;
    // Its name within the folder; empty for an unnamed file, which exists only through `fd`
    // and is gone with it, however the process ends.
    std::string name;
};

struct ReadBack {
    std::uint64_t size = 0;
    Sha256Digest digest{};
};

class SaveFileSystem {
  public:
    virtual ~SaveFileSystem() = default;

    // Opens the folder and confirms that the descriptor names exactly `canonical_folder`: a
    // folder that was moved away, or replaced by a link or by anything else, fails.
    virtual Result<UniqueFd> open_folder(const std::string& canonical_folder) = 0;
    virtual Entry entry_at(int folder, const std::string& name) = 0;
    // Creates the file that becomes the target, readable and writable, mode 0666 less the
    // umask: unnamed in the folder, or, where the file system refuses unnamed files, the named
    // temporary of `create_named_temp`.
    virtual Result<TempFile> create_temp(int folder) = 0;
    virtual Result<void> write_all(int file, std::span<const std::byte> bytes) = 0;
    virtual Result<void> sync_file(int file) = 0;
    // Gives the temporary file the name `to`: links an unnamed one, renames a named one. Fails,
    // touching nothing, when `to` exists.
    virtual Result<void> give_name(int folder, const TempFile& file, const std::string& to) = 0;
    virtual Result<void> sync_folder(int folder) = 0;
    // Reads from the start to the end, at most `limit` bytes, and digests what it read.
    virtual Result<ReadBack> read_back(int file, std::uint64_t limit) = 0;
    virtual void remove_entry(int folder, const std::string& name) = 0;
};

SaveFileSystem& system_save_files();

// The temporary file of file systems that refuse unnamed files: a new file
// ".quillbrook-save-" + 6 random letters or digits + ".tmp", held by a lock on the file while
// it is open. The temporaries that earlier saves into the folder left behind (a killed save
// cannot clean up) and that no running save holds are removed first; nothing else is touched.
Result<TempFile> create_named_temp(int folder);

// The rename of file systems without RENAME_NOREPLACE: a new hard link under the target name
// (which fails when the name exists), then the temporary name removed.
Result<void> link_then_unlink(int folder, const std::string& from, const std::string& to);

// Choosing a save target: whether a path is taken (not following a final link), and a folder
// resolved to its canonical path with every link followed.
Entry entry_at_path(const std::string& path);
struct ResolvedPath {
    std::string path;
    bool is_directory = false;
};
Result<ResolvedPath> resolve_path(const std::string& path);

}  // namespace qb::platform
