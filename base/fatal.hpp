// The one way start-up gives up: the message goes to standard error and the process ends with
// status 101 at once, without unwinding (nothing else could be trusted at that point).
#pragma once

#include <string_view>

namespace qb {

inline constexpr int k_fatal_exit_status = 101;

[[noreturn]] void fatal(std::string_view message);

}  // namespace qb
