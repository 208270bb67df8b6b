// The child of the crash-safety test: commits one large document into a folder exactly as a
// save does, after telling its parent on standard output that it is about to start. The parent
// kills it at some point of the way. With "named" it saves as on a file system that refuses
// unnamed temporary files.
//
//   commit_save_child <folder> <name> <file of the document's Base64 text> <its SHA-256 in hex>
//                     [named]

#include <unistd.h>

#include <fstream>
#include <string>

#include "base/hex.hpp"
#include "core/files/committed_save.hpp"
#include "platform/base64.hpp"

namespace {

// The real file steps, with the named temporary in place of the unnamed one.
class NamedTempSaveFiles final : public qb::platform::SaveFileSystem {
  public:
    qb::Result<qb::platform::UniqueFd> open_folder(const std::string& folder) override {
        return m_real.open_folder(folder);
    }
    qb::platform::Entry entry_at(int folder, const std::string& name) override {
        return m_real.entry_at(folder, name);
    }
    qb::Result<qb::platform::TempFile> create_temp(int folder) override {
        return qb::platform::create_named_temp(folder);
    }
    qb::Result<void> write_all(int file, std::span<const std::byte> bytes) override {
        return m_real.write_all(file, bytes);
    }
    qb::Result<void> sync_file(int file) override { return m_real.sync_file(file); }
    qb::Result<void> give_name(int folder, const qb::platform::TempFile& file,
                               const std::string& to) override {
        return m_real.give_name(folder, file, to);
    }
    qb::Result<void> sync_folder(int folder) override { return m_real.sync_folder(folder); }
    qb::Result<qb::platform::ReadBack> read_back(int file, std::uint64_t limit) override {
        return m_real.read_back(file, limit);
    }
    void remove_entry(int folder, const std::string& name) override {
        m_real.remove_entry(folder, name);
    }

  private:
    qb::platform::SaveFileSystem& m_real = qb::platform::system_save_files();
};

}  // namespace

int main(int argc, char** argv) {
    const bool named = argc == 6 && std::string(argv[5]) == "named";
    if (argc != 5 && !named) {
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
    NamedTempSaveFiles named_files;
    qb::platform::SaveFileSystem& files = named ? named_files : qb::platform::system_save_files();
    const auto written = qb::core::write_new_file(files, folder, name, document, checks);
    return written ? 0 : 1;
}
