// The floor of a committed save: the same work in its plainest form, with nothing around it.
// The Base64 text decoded at once into a buffer that is not zero-filled first, its SHA-256 (the
// receipt carries it), a new temporary file written and flushed, renamed without replacing
// anything, the folder flushed, and the file read back in 1 MiB pieces and compared.
//
//   commit_save_floor <file of the Base64 text> <empty folder>
//
// Prints "ms <time>", "pss <peak bytes>" and "document <bytes>", as commit_save_bench does.
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/commit_save/peak_pss.hpp"

namespace {

std::string read_text(const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

bool write_all(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Decodes, digests, writes, renames and reads back; the document's size, or 0.
std::size_t commit(const std::string& base64, const char* folder) {
    const std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[base64.size() / 4 * 3]);
    const int decoded =
        EVP_DecodeBlock(bytes.get(), reinterpret_cast<const unsigned char*>(base64.data()),
                        static_cast<int>(base64.size()));
    if (decoded < 0) {
        return 0;
    }
    const std::size_t size = static_cast<std::size_t>(decoded) - padding;
    unsigned char digest[32];
    EVP_Digest(bytes.get(), size, digest, nullptr, EVP_sha256(), nullptr);
    const int dir = ::open(folder, O_RDONLY | O_DIRECTORY);
    const int fd = ::openat(dir, ".tmpfloor", O_RDWR | O_CREAT | O_EXCL, 0666);
    if (dir < 0 || fd < 0 || !write_all(fd, bytes.get(), size) || ::fsync(fd) != 0
        || ::renameat2(dir, ".tmpfloor", dir, "document.pdf", RENAME_NOREPLACE) != 0
        || ::fsync(dir) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        return 0;
    }
    constexpr std::size_t k_piece = 1U << 20U;
    const std::unique_ptr<unsigned char[]> piece(new unsigned char[k_piece]);
    std::size_t at = 0;
    for (;;) {
        const ssize_t got = ::read(fd, piece.get(), k_piece);
        if (got < 0) {
            return 0;
        }
        if (got == 0) {
            break;
        }
        const auto length = static_cast<std::size_t>(got);
        if (at + length > size || std::memcmp(piece.get(), bytes.get() + at, length) != 0) {
            return 0;
        }
        at += length;
    }
    ::close(fd);
    ::close(dir);
    return at == size ? size : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: commit_save_floor <base64 file> <folder>\n");
        return 2;
    }
    const std::string base64 = read_text(argv[1]);
    bench::PeakPss peak;
    const auto start = std::chrono::steady_clock::now();
    const std::size_t size = commit(base64, argv[2]);
    const auto end = std::chrono::steady_clock::now();
    const std::uint64_t pss = peak.stop();
    if (size == 0) {
        std::fprintf(stderr, "floor commit failed\n");
        return 1;
    }
    std::printf("ms %.3f\npss %llu\ndocument %zu\n",
                std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<unsigned long long>(pss), size);
    return 0;
}
