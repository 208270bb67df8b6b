// The committed save, timed end to end through native_commit_save against a floor program that
// does the same steps with nothing around them, and its peak memory. See CMakeLists.txt.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/committed_save.hpp"
#include "core/uuid.hpp"
#include "platform/base64.hpp"
#include "platform/sha256.hpp"
#include "platform/web_window_headless.hpp"

namespace {

constexpr std::size_t k_document_bytes = 32U << 20U;

struct Fixture {
    std::filesystem::path folder;
    std::string document;
    std::string base64;
    qb::platform::HeadlessWindowSystem windows;
    std::unique_ptr<qb::webhost::Window> window;
    std::shared_ptr<qb::core::NativeFileBroker> broker;
    int counter = 0;

    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qb-commit-bench-XXXXXX").string();
        folder = std::filesystem::canonical(::mkdtemp(pattern.data()));
        document = "%PDF-1.7\n";
        while (document.size() < k_document_bytes - 6) {
            document += static_cast<char>('0' + document.size() % 43);
        }
        document += "%%EOF\n";
        base64 =
            qb::platform::encode_base64(std::as_bytes(std::span(document.data(), document.size())));
        window = std::make_unique<qb::webhost::Window>("main", nullptr, windows);
        broker = std::make_shared<qb::core::NativeFileBroker>(qb::core::FileBrokerSeams{
            nullptr, &qb::platform::system_save_files(), qb::core::k_file_operation_lifetime});
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::string next_name() { return "doc-" + std::to_string(++counter) + ".pdf"; }

    // An operation whose save target has been selected, as the save window leaves it.
    qb::core::OperationHandle prepare(const std::string& name, std::string& ticket) {
        auto locked = broker->state().lock();
        auto& state = **locked;
        const std::uint64_t generation = ++state.generation_counter;
        qb::core::OperationHandle handle(
            qb::core::new_ticket(), qb::core::Clock::now() + std::chrono::seconds(180), generation);
        qb::core::SaveTarget target;
        target.ticket = qb::core::new_ticket();
        target.folder = folder.string();
        target.name = name;
        target.target_path = (folder / name).string();
        ticket = target.ticket;
        state.current = qb::core::FileOperation{
            handle, std::move(target), {}, qb::core::FileStage::SaveTargetSelected};
        return handle;
    }

    void commit() {
        const std::string name = next_name();
        std::string ticket;
        const auto handle = prepare(name, ticket);
        const auto receipt =
            qb::core::native_commit_save(*window, *broker, handle.operation_id(),
                                         std::to_string(handle.generation()), ticket, base64);
        if (!receipt) {
            std::fprintf(stderr, "commit failed: %s\n", receipt.error().message.c_str());
            std::abort();
        }
    }

    // The same steps, written as plainly as they go.
    void floor() {
        const std::string name = next_name();
        std::vector<unsigned char> bytes(base64.size() / 4 * 3);
        const int decoded =
            EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                            static_cast<int>(base64.size()));
        bytes.resize(static_cast<std::size_t>(decoded)
                     - (base64.ends_with("==")  ? 2
                        : base64.ends_with('=') ? 1
                                                : 0));
        unsigned char digest[32];
        EVP_Digest(bytes.data(), bytes.size(), digest, nullptr, EVP_sha256(), nullptr);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        const std::string temp = ".tmp" + name;
        const int fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())
            || ::fsync(fd) != 0
            || ::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0
            || ::fsync(dir) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
            std::abort();
        }
        std::vector<unsigned char> back(bytes.size() + 1);
        const ssize_t got = ::read(fd, back.data(), back.size());
        if (got != static_cast<ssize_t>(bytes.size())
            || std::memcmp(back.data(), bytes.data(), bytes.size()) != 0) {
            std::abort();
        }
        ::close(fd);
        ::close(dir);
    }

    void clear() {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::filesystem::remove(entry.path());
        }
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_commit_save(benchmark::State& state) {
    for (auto _ : state) {
        fixture().commit();
        state.PauseTiming();
        fixture().clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_document_bytes));
}
BENCHMARK(BM_commit_save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_floor(benchmark::State& state) {
    for (auto _ : state) {
        fixture().floor();
        state.PauseTiming();
        fixture().clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * k_document_bytes));
}
BENCHMARK(BM_floor)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the console output and the real time per run of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0.0 : found->second;
    }

  private:
    std::map<std::string, double> m_times;
};

long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return -1;
}

// The most memory that one run of `step` holds at once, with the Base64 text it starts from
// counted as its own, as a multiple of the document's size.
double peak_memory_ratio(void (Fixture::*step)()) {
    Fixture& f = fixture();
    const long before = status_kib("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // starts the peak afresh
    (f.*step)();
    const long peak = status_kib("VmHWM:");
    f.clear();
    const double held =
        static_cast<double>(peak - before) * 1024.0 + static_cast<double>(f.base64.size());
    return held / static_cast<double>(k_document_bytes);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fixture();
    const double commit_memory = peak_memory_ratio(&Fixture::commit);
    const double floor_memory = peak_memory_ratio(&Fixture::floor);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double commit = reporter.time("BM_commit_save");
    const double floor = reporter.time("BM_floor");
    if (commit > 0 && floor > 0) {
        const double ratio = commit / floor;
        std::printf("time: commit %.1f ms, floor %.1f ms, ratio %.2f (goal <= 1.50) %s\n", commit,
                    floor, ratio, ratio <= 1.5 ? "met" : "MISSED");
    }
    std::printf("peak memory: commit %.2fx the document, floor %.2fx (goal <= 3.00) %s\n",
                commit_memory, floor_memory, commit_memory <= 3.0 ? "met" : "MISSED");
    return 0;
}
