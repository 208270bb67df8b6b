// One committed save of a document, through native_commit_save as the command runs it: its time
// and the peak memory of the whole process meanwhile, the document's Base64 text (which the
// page's call holds) included.
//
//   commit_save_bench <file of the Base64 text> <empty folder>
//   commit_save_bench --make-document <file> [bytes]   (a PDF, 32 MiB unless given)
//
// Prints "ms <time>", "pss <peak bytes>" and "document <bytes>". See run.sh.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/commit_save/peak_pss.hpp"
#include "core/common/uuid.hpp"
#include "core/files/committed_save.hpp"
#include "platform/base64.hpp"
#include "platform/web_window_headless.hpp"

namespace {

std::string read_text(const char* path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

int make_document(const char* path, std::size_t size) {
    std::string document = "%PDF-1.7\n";
    while (document.size() < size - 6) {
        document += static_cast<char>('0' + document.size() % 43);
    }
    document += "%%EOF\n";
    std::ofstream(path, std::ios::binary)
        << qb::platform::encode_base64(std::as_bytes(std::span(document.data(), document.size())));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--make-document") {
        return make_document(argv[2], argc > 3 ? std::stoul(argv[3]) : 32U << 20U);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: commit_save_bench <base64 file> <folder>\n");
        return 2;
    }
    const std::string folder = std::filesystem::canonical(argv[2]).string();
    qb::platform::HeadlessWindowSystem windows;
    const qb::webhost::Window window("main", windows);
    qb::core::NativeFileBroker broker(qb::core::FileBrokerSeams{
        nullptr, &qb::platform::system_save_files(), qb::core::k_file_operation_lifetime});
    // An operation whose save target has been selected, as the save window leaves it.
    qb::core::SaveTarget target;
    target.ticket = qb::core::new_ticket();
    target.folder = folder;
    target.name = "document.pdf";
    target.target_path = folder + "/document.pdf";
    const std::string ticket = target.ticket;
    const qb::core::OperationHandle handle(qb::core::new_ticket(),
                                           qb::core::Clock::now() + std::chrono::seconds(180), 1);
    {
        auto locked = broker.state().lock();
        (*locked)->generation_counter = 1;
        (*locked)->current = qb::core::FileOperation{
            handle, std::move(target), {}, qb::core::FileStage::SaveTargetSelected};
    }

    const std::string base64 = read_text(argv[1]);
    bench::PeakPss peak;
    const auto start = std::chrono::steady_clock::now();
    const auto receipt =
        qb::core::native_commit_save(window, broker, handle.operation_id(), "1", ticket, base64);
    const auto end = std::chrono::steady_clock::now();
    const std::uint64_t pss = peak.stop();
    if (!receipt) {
        std::fprintf(stderr, "commit failed: %s\n", receipt.error().message.c_str());
        return 1;
    }
    std::printf("ms %.3f\npss %llu\ndocument %llu\n",
                std::chrono::duration<double, std::milli>(end - start).count(),
                static_cast<unsigned long long>(pss),
                static_cast<unsigned long long>(receipt->byte_length));
    return 0;
}
