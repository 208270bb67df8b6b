/*
 * Turns a picked location into bytes. path_from_file_url() decodes a "file:" URL to a local path
 * without touching the disk, and read_picked_image() checks, opens and reads a path. The reader
 * looks at the path first, then judges the opened descriptor, and reads at most one byte more than
 * the limit.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "base/hex.hpp"
#include "platform/image_files.hpp"
#include "platform/unique_fd.hpp"

namespace qb::platform {
namespace {

// 1048576 bytes: the most that one read asks for, and the step by which the buffer grows.
constexpr std::size_t k_read_chunk = 1U << 20U;

}  // namespace

Result<SecureBytes, ImageReadProblem> read_picked_image(const std::string& path,
                                                        std::size_t max_bytes) {
    struct stat info {};
    // An examination that fails says nothing either way; the open below decides.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        return fail(ImageReadProblem::SymbolicLink);
    }
    // O_NOFOLLOW refuses a link swapped in since the check; O_NONBLOCK keeps a pipe from holding
    // the open until a writer comes.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        return fail(ImageReadProblem::Unreadable);
    }
    // Examines the open descriptor rather than the path, so the type checked is that of the very
    // file being read.
    if (::fstat(file.get(), &info) != 0) {
        return fail(ImageReadProblem::NoMetadata);
    }
    if (!S_ISREG(info.st_mode)) {
        return fail(ImageReadProblem::NotRegular);
    }
    SecureBytes bytes;
    // The extra byte reveals an oversized file. With max_bytes 10 the limit is 11: a file of 10
    // bytes ends at 10 and passes, while one of 5000 stops at 11 and is TooLarge.
    const std::size_t limit = max_bytes + 1;
    const auto expected = static_cast<std::size_t>(info.st_size);
    // One byte of spare room lets the last read, which finds the end of the file, run without
    // growing the buffer.
    bytes.reserve(std::min(expected, max_bytes) + 1);
    while (bytes.size() < limit) {
        if (bytes.size() == bytes.capacity()) {
            // Only a file that grew since fstat gets here.
            bytes.reserve(bytes.size() + k_read_chunk);
        }
        const std::size_t want =
            std::min({k_read_chunk, limit - bytes.size(), bytes.capacity() - bytes.size()});
        const std::size_t before = bytes.size();
        // The buffer is enlarged for the read and then cut back to what arrived, so its size
        // always equals the bytes read when a pass ends.
        bytes.resize(before + want);
        const ssize_t got = ::read(file.get(), bytes.data() + before, want);
        if (got < 0) {
            bytes.resize(before);
            if (errno == EINTR) {
                continue;
            }
            return fail(ImageReadProblem::ReadFailed);
        }
        bytes.resize(before + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    if (bytes.size() > max_bytes) {
        return fail(ImageReadProblem::TooLarge);
    }
    return bytes;
}

std::optional<std::string> path_from_file_url(std::string_view url) {
    constexpr std::string_view k_scheme = "file://";
    if (url.size() < k_scheme.size()
        || !std::equal(k_scheme.begin(), k_scheme.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           })) {
        return std::nullopt;
    }
    url.remove_prefix(k_scheme.size());
    if (url.starts_with("localhost/")) {
        // Nine characters, the host without its slash: "localhost/p" leaves "/p". The host is
        // matched in lower case only.
        url.remove_prefix(9);
    }
    if (!url.starts_with('/')) {
        return std::nullopt;  // another host, or no path at all
    }
    std::string path;
    for (std::size_t i = 0; i < url.size(); ++i) {
        char c = url[i];
        // Tested before decoding: a bare "?" or "#" would start a query or fragment and is
        // refused, while "%3F" becomes a question mark in the path.
        if (c == '?' || c == '#') {
            return std::nullopt;
        }
        if (c == '%') {
            // Both digits must be there: in "/a%4" the escape starts at 2 and the size is 4, so it
            // is refused.
            if (i + 2 >= url.size()) {
                return std::nullopt;
            }
            const int high = hex_value(url[i + 1]);
            const int low = hex_value(url[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%20" gives 2 * 16 + 0 = 32, a space. The index then skips both digits.
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') {
            return std::nullopt;
        }
        path += c;
    }
    return path;
}

}  // namespace qb::platform
