/*
 * Copies a staged file into a temporary file in the target folder, flushes it, and only then gives
 * it a name. Each step works through the one opened folder descriptor, and a failure after the
 * temporary file exists leads to its removal. `why_not_stored` shares no state with that attempt:
 * it inspects the folder afterwards and derives the same candidate names, so its answer is a
 * diagnosis, not the recorded error.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/download_names.hpp"
#include "platform/download_store.hpp"

namespace qb::platform {
namespace {

// Past this many taken names the folder is crowded with copies; the download is refused.
constexpr unsigned k_max_numbered_names = 1000;
constexpr std::size_t k_copy_chunk = std::size_t{1} << 20U;

Result<void> copy_into(SaveFileSystem& files, int staged, int target) {
    // The copy must start at byte 0 wherever the descriptor's offset stands.
    if (::lseek(staged, 0, SEEK_SET) != 0) {
        return fail(std::string("seek: ") + std::strerror(errno));
    }
    std::vector<std::byte> chunk(k_copy_chunk);
    for (;;) {
        const ssize_t got = ::read(staged, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(std::string("read: ") + std::strerror(errno));
        }
        if (got == 0) {
            return {};
        }
        // A read may return less than a full chunk, so just the `got` bytes are passed on.
        QB_TRY(files.write_all(target, std::span(chunk.data(), static_cast<std::size_t>(got))));
    }
}

// Names the complete file by the first free candidate. A name taken between the look and the
// naming is only passed over: the naming itself never replaces an entry.
Result<std::string> give_free_name(SaveFileSystem& files, int folder, const TempFile& file,
                                   const std::string& base) {
    // The bound is inclusive: "a.txt" is tried first, then "a (1).txt" up to "a (1000).txt".
    for (unsigned n = 0; n <= k_max_numbered_names; ++n) {
        std::string name = numbered_download_name(base, n);
        if (files.entry_at(folder, name) == Entry::Present) {
            continue;
        }
        auto named = files.give_name(folder, file, name);
        if (named) {
            return name;
        }
        // A name still absent means that no collision explains the failure, so further numbers
        // would not help and the error is returned.
        if (files.entry_at(folder, name) == Entry::Absent) {
            return fail(std::move(named).error());
        }
    }
    return fail("every name for the download is taken");
}

}  // namespace

Result<std::string> store_download(SaveFileSystem& files, const std::string& folder,
                                   std::string_view suggested, int staged) {
    QB_TRY_ASSIGN(ResolvedPath resolved, resolve_path(folder));
    if (!resolved.is_directory) {
        return fail("the download folder is not a folder");
    }
    QB_TRY_ASSIGN(UniqueFd opened, files.open_folder(resolved.path));
    QB_TRY_ASSIGN(TempFile file, files.create_temp(opened.get()));
    // The lambda gives the early returns inside it one common exit, so the cleanup below runs for
    // each of them.
    auto stored = [&]() -> Result<std::string> {
        QB_TRY(copy_into(files, staged, file.fd.get()));
        QB_TRY(files.sync_file(file.fd.get()));
        QB_TRY_ASSIGN(std::string name,
                      give_free_name(files, opened.get(), file, download_base_name(suggested)));
        // The file is complete under its name whether or not the folder's flush succeeds.
        (void)files.sync_folder(opened.get());
        return name;
    }();
    if (!stored && !file.name.empty()) {
        files.remove_entry(opened.get(), file.name);
    }
    return stored;
}

}  // namespace qb::platform

namespace qb::platform {

DownloadProblem why_not_stored(const std::string& folder, std::string_view suggested,
                               std::uint64_t size) {
    struct stat status {};
    // The checks run in order and the first match is the answer. `stat` follows links, so a link
    // to a folder passes as a folder.
    if (::stat(folder.c_str(), &status) != 0) {
        return DownloadProblem::NoFolder;
    }
    if (!S_ISDIR(status.st_mode)) {
        return DownloadProblem::NotAFolder;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return DownloadProblem::ReadOnly;
    }
    struct statvfs space {};
    // An exact fit counts as full: 256 free blocks of 4096 bytes are 1048576 bytes, which is too
    // little for a download of that size. If `statvfs` fails, the check is passed over.
    if (::statvfs(folder.c_str(), &space) == 0
        && std::uint64_t{space.f_bavail} * space.f_frsize <= size) {
        return DownloadProblem::Full;
    }
    const std::string last =
        numbered_download_name(download_base_name(suggested), k_max_numbered_names);
    // Names are tried in ascending order, so the highest one being present stands for all of them.
    // A dangling link counts as taken too, since links are not followed.
    if (::faccessat(AT_FDCWD, (folder + "/" + last).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
        return DownloadProblem::NamesTaken;
    }
    return DownloadProblem::NotWritten;
}

}  // namespace qb::platform
