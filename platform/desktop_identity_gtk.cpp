#include "platform/desktop_identity_gtk.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/gobject_ptr.hpp"

namespace qb::platform {

void set_application_id(const std::string& application_id) {
    g_set_prgname(application_id.c_str());
    gdk_set_program_class(application_id.c_str());
}

void set_window_icon(GtkWindow* window, const RgbaImage& icon) {
    const std::size_t row = std::size_t{icon.width} * 4;
    if (icon.width == 0 || icon.height == 0 || icon.width > 1024 || icon.height > 1024
        || icon.pixels.size() != row * icon.height) {
        return;
    }
    const GBytesPtr bytes(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
    const GObjectPtr<GdkPixbuf> image(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(row)));
    if (image) {
        gtk_window_set_icon(window, image.get());
    }
}

}  // namespace qb::platform
