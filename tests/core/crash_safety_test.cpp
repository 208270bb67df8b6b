// A save killed at any moment (SIGKILL: no clean-up runs) leaves either no file under the target
// name or the complete one, never a partial one, and nothing else in the folder: no temporary
// file survives the process. Where the file system refuses unnamed files, the temporary that a
// killed save leaves is removed by the next save into the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/base64.hpp"
#include "platform/sha256.hpp"
#include "tests/core/core_test_support.hpp"

extern char** environ;

namespace qb {
namespace {

constexpr std::size_t k_document_bytes = 32U << 20U;

// The document every child commits, as its Base64 text in a file of its own, and its digest.
struct Document {
    testing::TempDir folder;
    std::string base64_path = folder.file("document.b64");
    std::string digest;

    Document() {
        std::vector<std::byte> bytes(k_document_bytes);
        for (std::size_t i = 0; i < k_document_bytes; ++i) {
            bytes[i] = static_cast<std::byte>((i * 131 + i / 4099) & 0xFFU);
        }
        digest = platform::to_hex(platform::sha256(bytes));
        testing::write_file(base64_path, platform::encode_base64(bytes));
    }
};

enum class Temporary { Unnamed, Named };

// Starts the child, waits until it is about to commit, lets it run for `delay` and kills it;
// without a delay it lets the child finish.
void commit_and_kill(const testing::TempDir& dir, const Document& document, const std::string& name,
                     std::optional<std::chrono::microseconds> delay,
                     Temporary temporary = Temporary::Unnamed) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const std::string folder = dir.path().string();
    std::string program = QB_COMMIT_SAVE_CHILD;
    std::string named = "named";
    char* argv[] = {program.data(),
                    const_cast<char*>(folder.c_str()),
                    const_cast<char*>(name.c_str()),
                    const_cast<char*>(document.base64_path.c_str()),
                    const_cast<char*>(document.digest.c_str()),
                    temporary == Temporary::Named ? named.data() : nullptr,
                    nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char go[3] = {};
    ASSERT_EQ(::read(ready[0], go, sizeof go), 3);
    ::close(ready[0]);
    if (delay) {
        std::this_thread::sleep_for(*delay);
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!delay) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    }
}

TEST(CrashSafety, a_save_killed_midway_never_leaves_a_partial_target) {
    testing::TempDir dir;
    const Document document;
    int absent = 0;
    int complete = 0;
    std::vector<std::string> saved_names;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "report-" + std::to_string(round) + ".pdf";
        commit_and_kill(dir, document, name, std::chrono::microseconds(round * round * 400));
        const std::string target = dir.file(name);
        if (!std::filesystem::exists(target)) {
            ++absent;
            EXPECT_EQ(dir.names(), saved_names) << "a file other than the targets was left";
            continue;
        }
        saved_names.push_back(name);
        std::sort(saved_names.begin(), saved_names.end());
        EXPECT_EQ(dir.names(), saved_names) << "a file other than the targets was left";
        const std::string saved = testing::read_file(target);
        ASSERT_EQ(saved.size(), k_document_bytes);
        EXPECT_EQ(platform::to_hex(
                      platform::sha256(std::as_bytes(std::span(saved.data(), saved.size())))),
                  document.digest);
        ++complete;
    }
    // The early kills landed before the rename, so the interesting half was exercised.
    EXPECT_GT(absent, 0);
    std::printf("killed before the rename: %d, complete: %d\n", absent, complete);
}

TEST(CrashSafety, the_next_save_removes_the_named_temporary_a_killed_save_left) {
    testing::TempDir dir;
    const Document document;
    // The temporary of another save that is still running: it holds it.
    const std::string held = ".quillbrook-save-Held42.tmp";
    testing::write_file(dir.file(held), "still being written");
    const platform::UniqueFd holder(::open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);

    std::vector<std::string> kept{held};
    int left_behind = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        const std::string name = "report-" + std::to_string(round) + ".pdf";
        commit_and_kill(dir, document, name, std::chrono::microseconds(round * round * 500),
                        Temporary::Named);
        if (std::filesystem::exists(dir.file(name))) {
            EXPECT_EQ(std::filesystem::file_size(dir.file(name)), k_document_bytes);
            kept.push_back(name);
        }
        // Besides what is kept, at most the temporary of this round's save (or of an earlier
        // one, when this one was killed before it began): never one per killed save.
        std::vector<std::string> others;
        for (const auto& entry : dir.names()) {
            if (std::find(kept.begin(), kept.end(), entry) == kept.end()) {
                others.push_back(entry);
            }
        }
        ASSERT_LE(others.size(), 1U) << others[0] << ", " << others[1];
        left_behind += others.empty() ? 0 : 1;
    }
    EXPECT_GT(left_behind, 0) << "no kill landed while a temporary was in the folder";

    commit_and_kill(dir, document, "final.pdf", std::nullopt, Temporary::Named);
    kept.emplace_back("final.pdf");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.names(), kept);
    EXPECT_EQ(testing::read_file(dir.file(held)), "still being written");
}

}  // namespace
}  // namespace qb
