#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/download_staging.hpp"
#include "platform/random.hpp"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_lock_suffix = ".lock";
constexpr int k_claim_attempts = 8;

// A lock that can be taken now belongs to no running instance. It is removed while held, so that
// an instance that opened it just before holds a lock on a name that is gone, and sees it.
bool take_abandoned_lock(const fs::path& lock_path) {
    const UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    std::error_code ignored;
    fs::remove_all(fs::path(lock_path).replace_extension(), ignored);
    ::unlink(lock_path.c_str());
    return true;
}

void remove_abandoned(const fs::path& root) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    // Locks first: a folder whose lock was just taken goes with it.
    for (const fs::path& entry : entries) {
        if (entry.filename().string().ends_with(k_lock_suffix)) {
            (void)take_abandoned_lock(entry);
        }
    }
    // A folder without a lock was left by an instance that ended before it could hold one, or
    // by a build that kept no locks. A running instance holds its lock before its folder exists.
    for (const fs::path& entry : entries) {
        if (entry.filename().string().ends_with(k_lock_suffix)) {
            continue;
        }
        fs::path lock_path = entry;
        lock_path += k_lock_suffix;
        struct stat lock_status {};
        if (::lstat(lock_path.c_str(), &lock_status) != 0 && errno == ENOENT) {
            std::error_code ignored;
            fs::remove_all(entry, ignored);
        }
    }
}

bool same_file(int fd, const fs::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

Result<DownloadStaging> claim_download_staging(const std::string& root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error) {
        return fail("the staging folder could not be made: " + error.message());
    }
    ::chmod(root.c_str(), 0700);
    remove_abandoned(root);
    for (int attempt = 0; attempt < k_claim_attempts; ++attempt) {
        QB_TRY_ASSIGN(std::string name, random_hex(8));
        const fs::path folder = fs::path(root) / name;
        fs::path lock_path = folder;
        lock_path += k_lock_suffix;
        UniqueFd lock(
            ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!lock) {
            continue;
        }
        // Another start may have taken the new lock between its making and its holding.
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 || !same_file(lock.get(), lock_path)) {
            continue;
        }
        if (::mkdir(folder.c_str(), 0700) != 0) {
            ::unlink(lock_path.c_str());
            continue;
        }
        return DownloadStaging(folder.string(), std::move(lock));
    }
    return fail(std::string("no staging folder could be claimed: ") + std::strerror(errno));
}

}  // namespace qb::platform
