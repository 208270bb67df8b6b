// A finished download put into the user's download folder: copied into a new file there that
// gets its name only once it is complete, never over an existing entry. The name is the first
// free one of `download_base_name(suggested)` and its numbered forms.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "platform/save_files.hpp"

namespace qb::platform {

// Copies the readable file `staged` (from its start) into `folder`; answers the name it took.
Result<std::string> store_download(SaveFileSystem& files, const std::string& folder,
                                   std::string_view suggested, int staged);

}  // namespace qb::platform
