/*
 * Writes the line with plain write calls and exits even if standard error does not take all of it.
 */
#include "base/fatal.hpp"

#include <unistd.h>

#include <string>

namespace qb {

void fatal(std::string_view message) {
    std::string line(message);
    line += '\n';
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) {
            break;
        }
        // One write may take only part of the line; the rest follows.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    ::_exit(k_fatal_exit_status);
}

}  // namespace qb
