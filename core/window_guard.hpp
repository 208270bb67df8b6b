// Only the application's own window, labelled "main", may use the brokers; the LAN device
// operations also need that window in the foreground. Each broker turns a refusal into its own
// error (the file broker's is below).
#pragma once

#include <string_view>

#include "base/result.hpp"
#include "webhost/window.hpp"

namespace qb::core {

inline constexpr std::string_view k_main_window_label = "main";

// Exactly the four bytes "main": no case folding, no trimming.
inline bool is_main_window(std::string_view label) {
    return label == k_main_window_label;
}

Result<void> ensure_files_main_window(const webhost::Window& window);

// The label rule, then visible, focused and not minimised, asked in that order on the main
// thread. A worker must not hold a broker lock while it asks.
bool is_main_window_in_foreground(const webhost::Window& window);

}  // namespace qb::core
