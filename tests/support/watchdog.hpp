// A test program whose page never reports must not hang the run: after `limit` it names itself
// on standard error and ends with status 3, whatever the main loop is doing.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace qb::testing {

inline void end_after(std::chrono::milliseconds limit, std::string program) {
    std::thread([limit, program = std::move(program)] {
        std::this_thread::sleep_for(limit);
        std::fprintf(stderr, "%s: timed out\n", program.c_str());
        ::_exit(3);
    }).detach();
}

}  // namespace qb::testing
