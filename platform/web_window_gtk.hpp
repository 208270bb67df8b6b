// The real window system: GTK 3 windows with WebKitGTK 4.1 web views.
#pragma once

#include <memory>
#include <string>

#include "platform/download_notice.hpp"
#include "platform/web_window.hpp"

namespace qb::platform {

// Fails when GTK cannot start (no display) or the web context cannot be made. The application id
// names the program to the desktop; without one GTK's default stays.
Result<std::unique_ptr<WindowSystem>> create_gtk_window_system(
    const WebDataSpec& data, const std::string& application_id = {});

// The download notice of a window of the GTK window system. Main thread.
DownloadNoticeState shown_download_notice(const WebWindow& window);

}  // namespace qb::platform
