// Build step: turns the rendered window icon (a PNG) into the raw pixels that the executable
// carries: 8-bit red, green, blue and alpha, not premultiplied, row by row without padding.
//
//   icon_pixels <icon.png> <size> <output.rgba>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: icon_pixels <icon.png> <size> <output.rgba>\n";
        return 2;
    }
    const int size = std::stoi(argv[2]);
    GError* error = nullptr;
    GdkPixbuf* loaded = gdk_pixbuf_new_from_file(argv[1], &error);
    if (loaded == nullptr) {
        std::cerr << "icon_pixels: " << (error != nullptr ? error->message : "unreadable") << "\n";
        g_clear_error(&error);
        return 1;
    }
    const bool usable =
        gdk_pixbuf_get_width(loaded) == size && gdk_pixbuf_get_height(loaded) == size
        && gdk_pixbuf_get_bits_per_sample(loaded) == 8 && gdk_pixbuf_get_n_channels(loaded) == 4
        && gdk_pixbuf_get_has_alpha(loaded) != FALSE;
    if (!usable) {
        std::cerr << "icon_pixels: expected a " << size << "x" << size << " RGBA image\n";
        g_object_unref(loaded);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    const guchar* pixels = gdk_pixbuf_read_pixels(loaded);
    const int stride = gdk_pixbuf_get_rowstride(loaded);
    for (int row = 0; row < size; ++row) {
        out.write(reinterpret_cast<const char*>(pixels + static_cast<std::ptrdiff_t>(row) * stride),
                  static_cast<std::streamsize>(size) * 4);
    }
    g_object_unref(loaded);
    out.close();
    return out ? 0 : 1;
}
