// The real window system: GTK 3 windows with WebKitGTK 4.1 web views.
#pragma once

#include <memory>
#include <string>

#include "platform/web_window.hpp"

namespace qb::platform {

// What the window tells of the page's downloads, as it shows it now.
struct DownloadNoticeState {
    bool shown = false;
    std::string text;
    bool offers_folder = false;  // its button opens the folder the file went to
};

// Fails when GTK cannot start (no display) or the web context cannot be made. The application id
// names the program to the desktop; without one GTK's default stays.
Result<std::unique_ptr<WindowSystem>> create_gtk_window_system(
    const WebDataSpec& data, const std::string& application_id = {});

// The download notice of a window of the GTK window system. Main thread.
DownloadNoticeState shown_download_notice(const WebWindow& window);

}  // namespace qb::platform
