// What a window tells of the page's downloads, as the window system and the downloads module
// both need to name it.
#pragma once

#include <string>

namespace qb::platform {

// What the window tells of the page's downloads, as it shows it now.
struct DownloadNoticeState {
    bool shown = false;
    std::string text;
    bool offers_folder = false;  // its button opens the folder the file went to
};

}  // namespace qb::platform
