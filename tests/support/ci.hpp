// Whether the tests run under CI (CI=true). There nothing may be skipped for want of a display
// or a keyring: what would skip on a developer's machine fails the run instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace qb::testing {

inline bool under_ci() {
    const char* value = std::getenv("CI");
    return value != nullptr && std::string_view(value) == "true";
}

}  // namespace qb::testing

// Skips the running test with `reason`, or fails it under CI.
#define QB_SKIP_UNLESS_CI(reason)                                 \
    do {                                                          \
        if (::qb::testing::under_ci()) {                          \
            FAIL() << (reason) << " (not skipped under CI=true)"; \
        }                                                         \
        GTEST_SKIP() << (reason);                                 \
    } while (false)
