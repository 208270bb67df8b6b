// The child of the crash-safety test: commits one large document into a folder exactly as a
// save does, after telling its parent on standard output that it is about to start. The parent
// kills it at some point of the way.
//
//   commit_save_child <folder> <name> <bytes>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/committed_save.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const std::string folder = argv[1];
    const std::string name = argv[2];
    const std::size_t size = std::stoul(argv[3]);
    std::vector<std::byte> document(size);
    for (std::size_t i = 0; i < size; ++i) {
        document[i] = static_cast<std::byte>((i * 131 + i / 4099) & 0xFFU);
    }
    static_cast<void>(::write(STDOUT_FILENO, "go\n", 3));
    const auto written = qb::core::write_new_file(qb::platform::system_save_files(), folder, name,
                                                  document, [] { return true; });
    return written ? 0 : 1;
}
