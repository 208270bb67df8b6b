// Times check_export_content on a 32 MiB document: prints the seconds of each run, one a line.
//   export_check_bench pdf|csv RUNS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/export/native_export_content.hpp"
#include "platform/base64.hpp"

namespace {

// 32 << 20 is 33,554,432 bytes; document() stays a little under this limit.
constexpr std::size_t k_document_bytes = 32U << 20U;

// The same documents as the floor program builds.
std::string document(std::string_view kind) {
    std::string text = kind == "pdf" ? "%PDF-1.7\n" : "name,score\r\n";
    const std::string row =
        kind == "pdf" ? "0 0 obj << /Length 42 >> stream\n" : "\xE5\xBC\xA0\xE4\xB8\x89,90\r\n";
    // The 6 bytes kept back are the length of the longer ending, so the finished text never passes
    // the limit. For PDF, 9 bytes of header and 1,048,575 rows of 32 bytes make 33,554,409, and
    // the ending brings that to 33,554,415.
    while (text.size() + row.size() < k_document_bytes - 6) {
        text += row;
    }
    text += kind == "pdf" ? "%%EOF\n" : "end\r\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: export_check_bench pdf|csv RUNS\n", stderr);
        return 2;
    }
    const std::string_view kind = argv[1];
    const int runs = std::atoi(argv[2]);
    // The document and its Base64 text are built once, ahead of the loop, so no run's time
    // includes them.
    const std::string bytes = document(kind);
    const std::string base64 =
        qb::platform::encode_base64(std::as_bytes(std::span(bytes.data(), bytes.size())));
    const auto format = kind == "pdf" ? qb::core::ExportFormat::Pdf : qb::core::ExportFormat::Csv;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const auto checked = qb::core::check_export_content(base64, format);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The clock has already stopped, so testing the result is not timed. The decoded length
        // has to equal the source's.
        if (!checked || checked->byte_length != bytes.size()) {
            std::fputs("the document was refused\n", stderr);
            return 1;
        }
        std::printf("%.6f\n", took.count());
    }
    return 0;
}
