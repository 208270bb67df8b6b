#include "app/desktop/window_icon.hpp"

#include <brotli/decode.h>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
extern const std::uint8_t qb_window_icon_packed[];
extern const std::uint8_t qb_window_icon_packed_end[];
}

namespace qb::app {

std::optional<webhost::WindowIcon> window_icon() {
    constexpr std::uint32_t k_side = QB_WINDOW_ICON_SIZE;
    const std::span<const std::uint8_t> packed(qb_window_icon_packed, qb_window_icon_packed_end);
    webhost::WindowIcon icon;
    // One byte more than the pixels need, so that a longer image is seen as not fitting.
    icon.rgba.resize(std::size_t{k_side} * k_side * 4 + 1);
    std::size_t unpacked = icon.rgba.size();
    if (BrotliDecoderDecompress(packed.size(), packed.data(), &unpacked, icon.rgba.data())
            != BROTLI_DECODER_RESULT_SUCCESS
        || unpacked != std::size_t{k_side} * k_side * 4) {
        return std::nullopt;
    }
    icon.rgba.resize(unpacked);
    icon.width = k_side;
    icon.height = k_side;
    return icon;
}

}  // namespace qb::app
