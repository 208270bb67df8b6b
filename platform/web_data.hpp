// Where the web view keeps its data: the user's data folder (local storage, which persists
// across launches) and cache folder, each under the application's identifier; and where the
// page's downloads go: the user's download folder, staged first in the cache folder.
#pragma once

#include <string_view>

#include "platform/web_window.hpp"

namespace qb::platform {

Result<WebDataSpec> default_web_data(std::string_view identifier);

// The user's download folder as the desktop's user folders name it; the home folder when they
// name none.
std::string user_download_directory();

// Creates the folder and its parents, private to the user.
Result<void> make_private_directories(const std::string& path);

}  // namespace qb::platform
