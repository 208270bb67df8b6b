// Build step: turns the rendered window icon (a PNG) into the raw pixels that the executable
// carries: 8-bit red, green, blue and alpha, not premultiplied, row by row without padding,
// compressed with Brotli (the raw pixels would take 64 KiB of the program's file).
//
//   icon_pixels <icon.png> <size> <output.rgba.br>

#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: icon_pixels <icon.png> <size> <output.rgba.br>\n";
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
    const guchar* pixels = gdk_pixbuf_read_pixels(loaded);
    const int stride = gdk_pixbuf_get_rowstride(loaded);
    std::vector<std::uint8_t> rows;
    for (int row = 0; row < size; ++row) {
        const guchar* start = pixels + static_cast<std::ptrdiff_t>(row) * stride;
        rows.insert(rows.end(), start, start + static_cast<std::ptrdiff_t>(size) * 4);
    }
    g_object_unref(loaded);
    std::vector<std::uint8_t> packed(BrotliEncoderMaxCompressedSize(rows.size()));
    std::size_t packed_size = packed.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              rows.size(), rows.data(), &packed_size, packed.data())
        == BROTLI_FALSE) {
        std::cerr << "icon_pixels: the pixels could not be compressed\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()),
              static_cast<std::streamsize>(packed_size));
    out.close();
    return out ? 0 : 1;
}
