// Reading the image files that the user picked: only regular files, never through a final
// symbolic link, with a hard limit on what is read so that an oversized file is found without
// reading it whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/secure.hpp"

namespace qb::platform {

enum class ImageReadProblem {
    SymbolicLink,  // the picked path itself is a link
    Unreadable,    // it cannot be opened for reading (gone, no permission, swapped for a link)
    NoMetadata,    // the opened file cannot be examined
    NotRegular,    // a folder, device, pipe or socket
    ReadFailed,
    TooLarge,  // more than `max_bytes`
};

// The bytes of the file at `path`, at most `max_bytes` of them.
Result<SecureBytes, ImageReadProblem> read_picked_image(const std::string& path,
                                                        std::size_t max_bytes);

// The local path of a "file:" URL ("file:///p" or "file://localhost/p", percent-decoded); nothing
// for any other URL or for one that would decode to a NUL byte.
std::optional<std::string> path_from_file_url(std::string_view url);

}  // namespace qb::platform
