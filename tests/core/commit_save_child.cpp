// The child of the crash-safety test: commits one large document into a folder exactly as a
// save does, after telling its parent on standard output that it is about to start. The parent
// kills it at some point of the way.
//
//   commit_save_child <folder> <name> <file of the document's Base64 text> <its SHA-256 in hex>

#include <unistd.h>

#include <fstream>
#include <string>

#include "base/hex.hpp"
#include "core/committed_save.hpp"
#include "platform/base64.hpp"

int main(int argc, char** argv) {
    if (argc != 5) {
        return 2;
    }
    const std::string folder = argv[1];
    const std::string name = argv[2];
    std::ifstream source(argv[3], std::ios::binary | std::ios::ate);
    std::string base64(static_cast<std::size_t>(source.tellg()), '\0');
    source.seekg(0);
    source.read(base64.data(), static_cast<std::streamsize>(base64.size()));
    const std::string digest_hex = argv[4];
    const auto size = qb::platform::decoded_base64_size(base64);
    if (!size || digest_hex.size() != 64) {
        return 2;
    }
    qb::core::CheckedDocument document{base64, *size, {}};
    for (std::size_t i = 0; i < document.digest.size(); ++i) {
        document.digest[i] = static_cast<std::uint8_t>(qb::hex_value(digest_hex[2 * i]) * 16
                                                       + qb::hex_value(digest_hex[2 * i + 1]));
    }
    static_cast<void>(::write(STDOUT_FILENO, "go\n", 3));
    const qb::core::CommitChecks checks{[] { return true; }, [] { return true; }};
    const auto written =
        qb::core::write_new_file(qb::platform::system_save_files(), folder, name, document, checks);
    return written ? 0 : 1;
}
