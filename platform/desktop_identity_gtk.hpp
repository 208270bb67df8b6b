// How the desktop tells the program's windows apart and draws them: the application id (the
// window class on X11, the app id on Wayland, matched to the desktop entry of the same name) and
// the window icon.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/web_window.hpp"

namespace qb::platform {

// Starts GTK (false when the display cannot be opened) with the program named `application_id`,
// so that every window of the program, the client leader included, carries it as its class.
// Without an id GTK's default stays.
bool start_gtk_as(const std::string& application_id);

// An image whose pixels do not match its size is ignored; the window keeps no icon.
void set_window_icon(GtkWindow* window, const RgbaImage& icon);

}  // namespace qb::platform
