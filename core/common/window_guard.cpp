#include "core/common/window_guard.hpp"

#include "core/common/file_texts.hpp"

namespace qb::core {

Result<void> ensure_files_main_window(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return fail(file_text::k_not_main_window);
    }
    return {};
}

bool is_main_window_in_foreground(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return false;
    }
    const webhost::WindowState state = window.state();
    return state.visible && state.focused && !state.minimized;
}

}  // namespace qb::core
