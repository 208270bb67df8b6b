// Where the web view keeps its data: the user's data folder (local storage, which persists
// across launches) and cache folder, each under the application's identifier.
#pragma once

#include <string_view>

#include "platform/web_window.hpp"

namespace qb::platform {

Result<WebDataSpec> default_web_data(std::string_view identifier);

// Creates the folder and its parents, private to the user.
Result<void> make_private_directories(const std::string& path);

}  // namespace qb::platform
