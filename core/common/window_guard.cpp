/*
 * Tests the label first, so another window's state is never asked for, then needs all three
 * conditions from one reading.
 */
#include "core/common/window_guard.hpp"

namespace qb::core {

bool is_main_window_in_foreground(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return false;
    }
    const webhost::WindowState state = window.state();
    return state.visible && state.focused && !state.minimized;
}

}  // namespace qb::core
