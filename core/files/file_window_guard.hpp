// The file broker's window guard: only the window "main" may use it, and any other gets the
// broker's own refusal.
#pragma once

#include "base/result.hpp"
#include "webhost/window.hpp"

namespace qb::core {

Result<void> ensure_files_main_window(const webhost::Window& window);

}  // namespace qb::core
