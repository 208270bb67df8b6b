#include "platform/desktop_identity_gtk.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "platform/gobject_ptr.hpp"

namespace qb::platform {

bool start_gtk_as(const std::string& application_id) {
    if (application_id.empty()) {
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }
    g_set_prgname(application_id.c_str());
    // GTK sets the class from the program's name (with a capital) as it starts and opens the
    // display, whose first window (the client leader) keeps the class it has then; only its own
    // option names another. These arguments are the program's own, never the user's.
    std::string program = application_id;
    std::string class_option = "--class=" + application_id;
    char* arguments[] = {program.data(), class_option.data(), nullptr};
    int count = 2;
    char** given = arguments;
    return gtk_init_check(&count, &given) != FALSE;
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
