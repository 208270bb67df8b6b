// A finished download put into the user's download folder: copied into a new file there that
// gets its name only once it is complete, never over an existing entry. The name is the first
// free one of `download_base_name(suggested)` and its numbered forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/save_files.hpp"

namespace qb::platform {

// Copies the readable file `staged` (from its start) into `folder`; answers the name it took.
Result<std::string> store_download(SaveFileSystem& files, const std::string& folder,
                                   std::string_view suggested, int staged);

// Why a download was not saved, in the terms the user is told.
enum class DownloadProblem {
    NotFetched,  // the page's file never arrived whole
    NoFolder,    // the download folder is missing and cannot be made
    NotAFolder,  // something other than a folder has its name
    ReadOnly,    // the folder takes no new files
    Full,        // no room for the file
    NamesTaken,  // every numbered form of the name is taken
    NotWritten,  // none of the above shows, yet the file could not be written
};

// Looks at `folder` after a failed store of a `size`-byte download suggested as `suggested`.
DownloadProblem why_not_stored(const std::string& folder, std::string_view suggested,
                               std::uint64_t size);

}  // namespace qb::platform
