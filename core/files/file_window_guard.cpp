/*
 * Refuses file operations to a window whose label is not the main one, with the broker's own text.
 */
#include "core/files/file_window_guard.hpp"

#include "core/common/window_guard.hpp"
#include "core/files/file_texts.hpp"

namespace qb::core {

Result<void> ensure_files_main_window(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return fail(file_text::k_not_main_window);
    }
    return {};
}

}  // namespace qb::core
