// The application's own window: the one label that the brokers, the vault and the push plugin
// accept, and that start-up gives the window it creates.
#pragma once

#include <string_view>

namespace qb::webhost {

inline constexpr std::string_view k_main_window_label = "main";

// Exactly the four bytes "main": no case folding, no trimming.
inline bool is_main_window(std::string_view label) {
    return label == k_main_window_label;
}

}  // namespace qb::webhost
