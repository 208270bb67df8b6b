#include "app/desktop/window_icon.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" {
extern const std::uint8_t qb_window_icon_rgba[];
extern const std::uint8_t qb_window_icon_rgba_end[];
}

namespace qb::app {

std::optional<webhost::WindowIcon> window_icon() {
    constexpr std::uint32_t k_side = QB_WINDOW_ICON_SIZE;
    const std::span<const std::uint8_t> pixels(qb_window_icon_rgba, qb_window_icon_rgba_end);
    if (pixels.size() != std::size_t{k_side} * k_side * 4) {
        return std::nullopt;
    }
    webhost::WindowIcon icon;
    icon.rgba.assign(pixels.begin(), pixels.end());
    icon.width = k_side;
    icon.height = k_side;
    return icon;
}

}  // namespace qb::app
