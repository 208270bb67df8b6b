// Only the application's own window, labelled "main", may use the brokers; the LAN device
// operations also need that window in the foreground. Each broker turns a refusal into its own
// error (the file broker's is `ensure_files_main_window` in core/files/file_window_guard.hpp).
#pragma once

#include "webhost/main_window.hpp"
#include "webhost/window.hpp"

namespace qb::core {

using webhost::is_main_window;

// The label rule, then visible, focused and not minimised, asked in that order on the main
// thread. A worker must not hold a broker lock while it asks.
bool is_main_window_in_foreground(const webhost::Window& window);

}  // namespace qb::core
