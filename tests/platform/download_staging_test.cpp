// The staging folders of downloads: what a crashed instance left is removed at the next start,
// what a running instance holds is kept.
#include "platform/download_staging.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

class StagingRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qb-staging-XXXXXX").string();
        m_base = ::mkdtemp(pattern.data());
        m_root = m_base / "downloads";
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_base); }

    // A folder with a staged download in it, and its lock file when `with_lock`.
    void leave(const std::string& name, bool with_lock) {
        fs::create_directories(m_root / name / "k3j2h1");
        std::ofstream(m_root / name / "k3j2h1" / "download") << "staged bytes";
        if (with_lock) {
            std::ofstream(m_root / (name + ".lock")).flush();
        }
    }

    // Holds the lock of `name` the way a running instance does: through an open file of its own.
    UniqueFd hold(const std::string& name) {
        UniqueFd lock(::open((m_root / (name + ".lock")).c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(lock);
        EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
        return lock;
    }

    bool held_by_someone(const fs::path& lock_path) {
        const UniqueFd probe(::open(lock_path.c_str(), O_RDWR | O_CLOEXEC));
        return probe && ::flock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    }

    fs::path m_base;
    fs::path m_root;
};

TEST_F(StagingRoot, a_start_removes_what_no_running_instance_holds_and_keeps_what_one_holds) {
    leave("crashed", true);
    leave("running", true);
    leave("lockless", false);
    const UniqueFd running = hold("running");

    auto claimed = claim_download_staging(m_root.string());
    ASSERT_TRUE(claimed) << claimed.error().message;

    EXPECT_FALSE(fs::exists(m_root / "crashed"));
    EXPECT_FALSE(fs::exists(m_root / "crashed.lock"));
    EXPECT_FALSE(fs::exists(m_root / "lockless"));
    EXPECT_TRUE(fs::exists(m_root / "running" / "k3j2h1" / "download"));
    EXPECT_TRUE(fs::exists(m_root / "running.lock"));

    const fs::path own = claimed->folder();
    EXPECT_EQ(own.parent_path(), m_root);
    EXPECT_TRUE(fs::is_directory(own));
    EXPECT_TRUE(held_by_someone(own.string() + ".lock")) << "a second instance could take it";
}

TEST_F(StagingRoot, a_second_instance_keeps_the_first_ones_folder_and_takes_it_once_it_has_ended) {
    std::string first_folder;
    {
        auto first = claim_download_staging(m_root.string());
        ASSERT_TRUE(first) << first.error().message;
        first_folder = first->folder();
        std::ofstream(first_folder + "/download") << "being fetched";
        auto second = claim_download_staging(m_root.string());
        ASSERT_TRUE(second) << second.error().message;
        EXPECT_NE(second->folder(), first_folder);
        EXPECT_TRUE(fs::exists(first_folder + "/download"));
    }
    // Both have ended, as a crash would end them, leaving their folders behind.
    ASSERT_TRUE(fs::exists(first_folder));
    auto third = claim_download_staging(m_root.string());
    ASSERT_TRUE(third) << third.error().message;
    EXPECT_FALSE(fs::exists(first_folder));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_root)) {
        ++entries;
    }
    EXPECT_EQ(entries, 2U) << "only the third instance's folder and its lock are left";
}

}  // namespace
}  // namespace qb::platform
