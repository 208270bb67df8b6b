// A finished download stored in a real folder: its name, its bytes, the names it passes over,
// and what is left when a step fails.
#include "platform/download_store.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/download_names.hpp"

namespace qb::platform {
namespace {

namespace fs = std::filesystem;

// Runs store_download against a real temporary folder and then looks at what is on disk. Folder
// owns a root with "Downloads" inside it; Staged puts the source file in the root, beside that
// folder, and passes an open descriptor to the store. HalfWrite stands between the store and the
// real file steps to make a write fail. The last test asks why_not_stored to name the reason for a
// failure from the state of the folder.
class Folder {
  public:
    Folder() {
        // mkdtemp replaces the X characters in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "qb-downloads-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data());
        fs::create_directory(m_root / "Downloads");
    }
    ~Folder() { fs::remove_all(m_root); }
    // A copy would delete the same tree a second time, possibly while the other object still uses
    // it.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    fs::path root() const { return m_root; }
    fs::path downloads() const { return m_root / "Downloads"; }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(downloads())) {
            found.push_back(entry.path().filename().string());
        }
        // Directory iteration has no set order; sorting lets tests compare whole lists.
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    fs::path m_root;
};

void write(const fs::path& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the next step opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The staged download: an open file holding `bytes`, read from wherever its offset is.
class Staged {
  public:
    // Leaves the read offset at 3, as if someone had already read from the file. A store that
    // began at the current offset would save "e,class" instead of "name,class".
    Staged(const Folder& folder, const std::string& bytes) {
        const fs::path path = folder.root() / "staged";
        write(path, bytes);
        m_fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ::lseek(m_fd.get(), 3, SEEK_SET);
    }
    int fd() const { return m_fd.get(); }

  private:
    UniqueFd m_fd;
};

// The real file steps, with the write failing halfway when asked.
class HalfWrite final : public SaveFileSystem {
  public:
    explicit HalfWrite(bool named) : m_named(named) {}
    Result<UniqueFd> open_folder(const std::string& folder) override {
        return m_real.open_folder(folder);
    }
    Entry entry_at(int folder, const std::string& name) override {
        return m_real.entry_at(folder, name);
    }
    Result<TempFile> create_temp(int folder) override {
        // The named kind is requested directly, because a named file has a directory entry that
        // must be removed after a failure.
        return m_named ? create_named_temp(folder) : m_real.create_temp(folder);
    }
    Result<void> write_all(int file, std::span<const std::byte> bytes) override {
        // Half of the bytes really reach the file before the failure is reported: 2048 of the 4096
        // in the test below.
        QB_TRY(m_real.write_all(file, bytes.first(bytes.size() / 2)));
        return fail("injected");
    }
    Result<void> sync_file(int file) override { return m_real.sync_file(file); }
    Result<void> give_name(int folder, const TempFile& file, const std::string& to) override {
        return m_real.give_name(folder, file, to);
    }
    Result<void> sync_folder(int folder) override { return m_real.sync_folder(folder); }
    Result<ReadBack> read_back(int file, std::uint64_t limit) override {
        return m_real.read_back(file, limit);
    }
    void remove_entry(int folder, const std::string& name) override {
        // Passed on to the real system so that the store's own cleanup takes effect and the test
        // can look at the result.
        m_real.remove_entry(folder, name);
    }

  private:
    SaveFileSystem& m_real = system_save_files();
    bool m_named;
};

TEST(DownloadStore, stores_the_whole_download_under_its_base_name_inside_the_folder) {
    const struct {
        const char* suggested;
        const char* saved;
    } cases[] = {
        {"teachers.csv", "teachers.csv"},
        {"../escape.csv", "escape.csv"},
        {".hidden", "hidden"},
        {"a/b", "b"},
        {"", "download"},
        {"..", "download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suggested);
        // A new folder for each row, so no name is taken by an earlier one.
        Folder folder;
        Staged staged(folder, "name,class\nAda,7b\n");
        auto stored =
            store_download(system_save_files(), folder.downloads(), c.suggested, staged.fd());
        ASSERT_TRUE(stored) << stored.error().message;
        EXPECT_EQ(*stored, c.saved);
        EXPECT_EQ(folder.names(), std::vector<std::string>{c.saved});
        EXPECT_EQ(read(folder.downloads() / c.saved), "name,class\nAda,7b\n");
        // The two entries are "Downloads" and "staged"; a name such as "../escape.csv" that got
        // out of the folder would add a third.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.root()), fs::directory_iterator()), 2)
            << "something was written beside the folder";
    }
}

TEST(DownloadStore, a_taken_name_is_never_written_over_or_followed) {
    Folder folder;
    write(folder.downloads() / "teachers.csv", "first export");
    write(folder.root() / "elsewhere", "outside");
    // The link takes up the first numbered name. The store has to pass over it and go on to (2);
    // writing through it would change "elsewhere".
    fs::create_symlink(folder.root() / "elsewhere", folder.downloads() / "teachers (1).csv");
    Staged staged(folder, "second export");

    auto stored =
        store_download(system_save_files(), folder.downloads(), "teachers.csv", staged.fd());

    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(*stored, "teachers (2).csv");
    EXPECT_EQ(read(folder.downloads() / "teachers (2).csv"), "second export");
    EXPECT_EQ(read(folder.downloads() / "teachers.csv"), "first export");
    EXPECT_EQ(read(folder.root() / "elsewhere"), "outside");
}

TEST(DownloadStore, a_failed_write_leaves_nothing_in_the_folder) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named temporary file" : "unnamed temporary file");
        Folder folder;
        Staged staged(folder, std::string(4096, 'x'));
        HalfWrite files(named);
        EXPECT_FALSE(store_download(files, folder.downloads(), "teachers.csv", staged.fd()));
        EXPECT_TRUE(folder.names().empty());
    }
}

TEST(DownloadStore, a_missing_folder_is_refused) {
    Folder folder;
    Staged staged(folder, "bytes");
    EXPECT_FALSE(store_download(system_save_files(), (folder.root() / "absent").string(),
                                "teachers.csv", staged.fd()));
}

TEST(DownloadStore, a_store_that_failed_is_explained_by_what_the_folder_shows) {
    Folder folder;
    write(folder.root() / "a-file", "in the way");
    // Takes the plain name and the numbers 1 to 1000, 1001 files in all, so that the NamesTaken
    // row finds no free name.
    for (unsigned n = 0; n <= 1000; ++n) {
        write(folder.downloads() / numbered_download_name("audit-log.csv", n), "");
    }
    // The order of the checks shows here. The Full row uses the folder whose names are all taken,
    // yet lack of space is reported first; 2^62 bytes is more than the disk has free. NotWritten
    // is the answer when the folder exists, has room and has a free name.
    const struct {
        fs::path folder;
        std::uint64_t size;
        DownloadProblem problem;
    } cases[] = {
        {folder.root() / "a-file" / "Downloads", 1, DownloadProblem::NoFolder},
        {folder.root() / "absent" / "Downloads", 1, DownloadProblem::NoFolder},
        {folder.root() / "a-file", 1, DownloadProblem::NotAFolder},
        {folder.downloads(), std::uint64_t{1} << 62U, DownloadProblem::Full},
        {folder.downloads(), 1, DownloadProblem::NamesTaken},
        {folder.root(), 1, DownloadProblem::NotWritten},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        // The suggested name has a folder part, so the names are found taken only if it is first
        // reduced to "audit-log.csv".
        EXPECT_EQ(why_not_stored(c.folder.string(), "reports/audit-log.csv", c.size), c.problem);
    }
}

}  // namespace
}  // namespace qb::platform
