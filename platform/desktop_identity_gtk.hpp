// How the desktop tells the program's windows apart and draws them: the application id (the
// window class on X11, the app id on Wayland, matched to the desktop entry of the same name) and
// the window icon.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "platform/web_window.hpp"

namespace qb::platform {

// Once GTK is set up (which names the program after its own fashion), before the first window.
void set_application_id(const std::string& application_id);

// An image whose pixels do not match its size is ignored; the window keeps no icon.
void set_window_icon(GtkWindow* window, const RgbaImage& icon);

}  // namespace qb::platform
