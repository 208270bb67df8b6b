#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/random.hpp"
#include "platform/save_files.hpp"

namespace qb::platform {
namespace {

constexpr std::string_view k_name_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t k_random_letters = 6;
// A named temporary is recognised as one of ours by its whole name: this prefix, exactly
// k_random_letters of the alphabet, this suffix.
constexpr std::string_view k_temp_prefix = ".quillbrook-save-";
constexpr std::string_view k_temp_suffix = ".tmp";
constexpr std::uint32_t k_max_attempts = 65'536;
// The generator is reseeded from the system random source before this attempt, so a run of
// clashes cannot come from a predictable sequence.
constexpr std::uint32_t k_reseed_attempt = 3;
constexpr std::size_t k_read_chunk = 1U << 20U;

Failure<Error> errno_failure(const char* step) {
    return fail(std::string(step) + ": " + std::strerror(errno));
}

// wyrand: fast, small and good enough for names that only have to differ.
class NameGenerator {
  public:
    void seed() {
        std::array<std::byte, sizeof(std::uint64_t)> bytes{};
        if (fill_random(bytes)) {
            std::memcpy(&m_state, bytes.data(), bytes.size());
        } else {
            m_state ^= static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL;
        }
    }

    std::string next() {
        std::string name(k_temp_prefix);
        while (name.size() < k_temp_prefix.size() + k_random_letters) {
            // 62 * 4 = 248: values from 248 up would favour the first letters, so they are drawn
            // again.
            const auto value = static_cast<std::uint8_t>(draw());
            if (value < 248) {
                name += k_name_alphabet[value % k_name_alphabet.size()];
            }
        }
        name += k_temp_suffix;
        return name;
    }

  private:
    std::uint64_t draw() {
        m_state += 0xA0761D6478BD642FULL;
        const __uint128_t product =
            static_cast<__uint128_t>(m_state) * (m_state ^ 0xE7037ED1A0B428DBULL);
        return static_cast<std::uint64_t>(product >> 64U) ^ static_cast<std::uint64_t>(product);
    }

    std::uint64_t m_state = 0;
};

bool is_temp_name(std::string_view name) {
    if (name.size() != k_temp_prefix.size() + k_random_letters + k_temp_suffix.size()
        || !name.starts_with(k_temp_prefix) || !name.ends_with(k_temp_suffix)) {
        return false;
    }
    const std::string_view letters = name.substr(k_temp_prefix.size(), k_random_letters);
    return std::all_of(letters.begin(), letters.end(), [](char letter) {
        return k_name_alphabet.find(letter) != std::string_view::npos;
    });
}

// A save holds its named temporary with an exclusive lock on the file for as long as the file
// is open; the lock goes with the process, however it ends.
enum class Hold { Taken, HeldElsewhere, NotPossible };

Hold take_hold(int file) {
    while (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        return errno == EWOULDBLOCK ? Hold::HeldElsewhere : Hold::NotPossible;
    }
    return Hold::Taken;
}

// Whether `name` in the folder is still the open `file`.
bool name_is_file(int folder, const std::string& name, int file) {
    struct stat by_name {};
    struct stat by_descriptor {};
    return ::fstatat(folder, name.c_str(), &by_name, AT_SYMLINK_NOFOLLOW) == 0
           && ::fstat(file, &by_descriptor) == 0 && by_name.st_dev == by_descriptor.st_dev
           && by_name.st_ino == by_descriptor.st_ino;
}

// A temporary of ours that no save holds was left by a save that ended without cleaning up (a
// killed process): a regular file of this user, under our exact name, whose lock can be taken.
// Anything else, or anything that cannot be checked, is left alone.
void remove_if_abandoned(int folder, const std::string& name) {
    struct stat seen {};
    if (::fstatat(folder, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)
        || seen.st_uid != ::geteuid()) {
        return;
    }
    const UniqueFd file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file || take_hold(file.get()) != Hold::Taken || !name_is_file(folder, name, file.get())) {
        return;
    }
    ::unlinkat(folder, name.c_str(), 0);
}

// Removes the temporaries of earlier saves into the folder that no running save holds.
void remove_abandoned_temps(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return;
    }
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        if (is_temp_name(entry->d_name)) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);
    for (const auto& name : names) {
        remove_if_abandoned(folder, name);
    }
}

// The path that the kernel holds for a descriptor, when /proc tells it.
std::optional<std::string> descriptor_path(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::array<char, PATH_MAX + 1> target{};
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        return std::nullopt;
    }
    return std::string(target.data(), static_cast<std::size_t>(length));
}

// A link never replaces an existing name. Through /proc any user may link the descriptor's
// file; the descriptor itself (AT_EMPTY_PATH) needs a privilege, so it is the second choice.
Result<void> link_unnamed(int folder, int file, const std::string& to) {
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), folder, to.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    if (errno == ENOENT && ::linkat(file, "", folder, to.c_str(), AT_EMPTY_PATH) == 0) {
        return {};
    }
    return errno_failure("link");
}

Result<void> rename_noreplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // Only a file system (or kernel) without the flag takes the fallback; every other
    // failure, an existing target above all, is final.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        return link_then_unlink(folder, from, to);
    }
    return errno_failure("rename");
}

class LinuxSaveFiles final : public SaveFileSystem {
  public:
    Result<UniqueFd> open_folder(const std::string& canonical_folder) override {
        QB_TRY_ASSIGN(ResolvedPath resolved, resolve_path(canonical_folder));
        if (resolved.path != canonical_folder || !resolved.is_directory) {
            return fail("the folder has changed");
        }
        UniqueFd folder(
            ::open(canonical_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) {
            return errno_failure("open folder");
        }
        // The path was resolved before it was opened; the descriptor's own path closes the gap
        // in which a parent could have been swapped for a link.
        if (auto held = descriptor_path(folder.get())) {
            if (*held != canonical_folder) {
                return fail("the folder has changed");
            }
        } else {
            struct stat by_descriptor {};
            struct stat by_path {};
            if (::fstat(folder.get(), &by_descriptor) != 0
                || ::stat(canonical_folder.c_str(), &by_path) != 0
                || by_descriptor.st_dev != by_path.st_dev
                || by_descriptor.st_ino != by_path.st_ino) {
                return fail("the folder has changed");
            }
        }
        return folder;
    }

    Entry entry_at(int folder, const std::string& name) override {
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return Entry::Present;
        }
        return errno == ENOENT ? Entry::Absent : Entry::Present;
    }

    Result<TempFile> create_temp(int folder) override {
        // Unnamed until it is complete: a crash before then leaves nothing in the folder.
        const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return TempFile{UniqueFd(fd), std::string()};
        }
        // A file system (or kernel) without unnamed files; every other failure is final.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return create_named_temp(folder);
        }
        return errno_failure("create temporary file");
    }

    Result<void> write_all(int file, std::span<const std::byte> bytes) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(file, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno_failure("write");
            }
            if (written == 0) {
                return fail("write made no progress");
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return {};
    }

    Result<void> sync_file(int file) override {
        if (::fsync(file) != 0) {
            return errno_failure("fsync");
        }
        return {};
    }

    Result<void> give_name(int folder, const TempFile& file, const std::string& to) override {
        if (file.name.empty()) {
            return link_unnamed(folder, file.fd.get(), to);
        }
        return rename_noreplace(folder, file.name, to);
    }

    Result<void> sync_folder(int folder) override {
        if (::fsync(folder) != 0) {
            return errno_failure("fsync folder");
        }
        return {};
    }

    Result<ReadBack> read_back(int file, std::uint64_t limit) override {
        if (::lseek(file, 0, SEEK_SET) != 0) {
            return errno_failure("seek");
        }
        std::vector<std::byte> chunk(k_read_chunk);
        Sha256 digest;
        ReadBack result;
        while (result.size < limit) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(chunk.size(), limit - result.size));
            const ssize_t got = ::read(file, chunk.data(), want);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno_failure("read back");
            }
            if (got == 0) {
                break;
            }
            digest.update(std::span(chunk.data(), static_cast<std::size_t>(got)));
            result.size += static_cast<std::uint64_t>(got);
        }
        result.digest = digest.finish();
        return result;
    }

    void remove_entry(int folder, const std::string& name) override {
        ::unlinkat(folder, name.c_str(), 0);
    }
};

}  // namespace

SaveFileSystem& system_save_files() {
    static LinuxSaveFiles files;
    return files;
}

Result<TempFile> create_named_temp(int folder) {
    remove_abandoned_temps(folder);
    NameGenerator names;
    names.seed();
    for (std::uint32_t attempt = 0; attempt < k_max_attempts; ++attempt) {
        if (attempt == k_reseed_attempt) {
            names.seed();
        }
        std::string name = names.next();
        UniqueFd file(::openat(folder, name.c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file) {
            if (errno != EEXIST) {
                return errno_failure("create temporary file");
            }
            continue;
        }
        // Another save's clean-up may have found the file in the moment before it was held:
        // the name is then that clean-up's to remove, and another is drawn. A file system
        // without locks leaves the file unheld, and its clean-up can take no lock either.
        const Hold hold = take_hold(file.get());
        if (hold == Hold::HeldElsewhere
            || (hold == Hold::Taken && !name_is_file(folder, name, file.get()))) {
            continue;
        }
        return TempFile{std::move(file), std::move(name)};
    }
    return fail("no free temporary name");
}

Result<void> link_then_unlink(int folder, const std::string& from, const std::string& to) {
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        return errno_failure("link");
    }
    // The file now has its target name; a temporary name left over would only be a second
    // name of the same complete file.
    ::unlinkat(folder, from.c_str(), 0);
    return {};
}

Entry entry_at_path(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return Entry::Present;
    }
    // Under a parent that is not a folder nothing can exist either; the folder check says why.
    return errno == ENOENT || errno == ENOTDIR ? Entry::Absent : Entry::Present;
}

Result<ResolvedPath> resolve_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return errno_failure("resolve");
    }
    ResolvedPath result;
    result.path = resolved;
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath allocates with malloc
    struct stat info {};
    result.is_directory = ::stat(result.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return result;
}

}  // namespace qb::platform
