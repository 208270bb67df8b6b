// Save targets and committed saves through the command bridge, with real files in a temporary
// folder: what reaches the disk, what never does, and the text the page gets at each step.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>

#include "platform/sha256.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using platform::ScriptedFileDialogs;
using testing::FileBrokerApp;
using testing::TempDir;
using webhost::Json;

// The select command opens the save window and gives out a ticket; the commit command spends that
// ticket together with the document.
constexpr const char* k_select = "native_select_save_target";
constexpr const char* k_commit = "native_commit_save";

Json select_args(const FileBrokerApp::Begun& begun, const std::string& filename,
                 const std::string& kind = "pdf") {
    return {{"operationId", begun.operation_id},
            {"generation", begun.generation},
            {"filename", filename},
            {"kind", kind}};
}

// Encodes the document itself, so a test that needs malformed Base64 has to replace contentBase64
// in the returned object.
Json commit_args(const FileBrokerApp::Begun& begun, const std::string& ticket,
                 const std::string& document) {
    return {{"operationId", begun.operation_id},
            {"generation", begun.generation},
            {"ticket", ticket},
            {"contentBase64", testing::base64(document)}};
}

// True while the broker holds an operation. The tests use it to tell refusals that leave the
// operation usable from those that end it.
bool operation_is_current(FileBrokerApp& app) {
    auto locked = app.broker().state().lock();
    return locked && (*locked)->current.has_value();
}

std::string sha256_hex(const std::string& bytes) {
    return platform::to_hex(platform::sha256(std::as_bytes(std::span(bytes.data(), bytes.size()))));
}

TEST(CommittedSave, writes_exactly_the_document_as_a_new_file_and_nothing_else) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
    const std::string document = testing::pdf_document(200'000);
    const auto reply = app.call(k_commit, commit_args(begun, ticket, document));
    ASSERT_TRUE(reply.ok()) << reply.body;
    // The whole body is compared as text, so the order of the fields and the absence of others are
    // part of the check, not just the values.
    EXPECT_EQ(reply.body, R"({"status":"saved","operationId":")" + begun.operation_id
                              + R"(","name":"report.pdf","byteLength":200000,"sha256":")"
                              + sha256_hex(document) + R"("})");
    EXPECT_EQ(testing::read_file(dir.file("report.pdf")), document);
    // The folder listing shows that no temporary file stays beside the target.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.pdf"});
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("report.pdf").c_str(), &info), 0);
    // The umask can be read only by setting it, so it is set to 0 and put back on the next line.
    // Files created by another thread in between would get the wrong mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The saved file must have the mode of any newly created file and not a temporary's private
    // one: with a mask of 022 that is 0644.
    EXPECT_EQ(info.st_mode & 0777U, 0666U & ~mask);
    EXPECT_FALSE(operation_is_current(app));

    const auto dialog = app.dialogs().requests().front();
    EXPECT_EQ(dialog.title, "保存 Quillbrook 文件（请选择新文件名）");
    EXPECT_EQ(dialog.suggested_name, "report.pdf");
    EXPECT_EQ(dialog.filter_name, "pdf");
    EXPECT_EQ(dialog.extensions, std::vector<std::string>{"pdf"});
    EXPECT_EQ(dialog.parent_label, "main");
}

TEST(CommittedSave, a_csv_document_is_saved_under_its_kind) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    // The extension is compared without regard to case, so .CSV fits the kind csv, and the name is
    // kept as the user typed it.
    const std::string ticket = app.select_target(begun, dir.file("成绩.CSV"), "csv");
    const std::string document = "姓名,成绩\n张三,90\n";
    const auto reply = app.call(k_commit, commit_args(begun, ticket, document));
    ASSERT_TRUE(reply.ok()) << reply.body;
    EXPECT_EQ(reply.json()["name"], "成绩.CSV");
    EXPECT_EQ(testing::read_file(dir.file("成绩.CSV")), document);
}

TEST(CommittedSave, committing_twice_finds_the_operation_ended) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("a.pdf"));
    const std::string document = testing::pdf_document(100);
    ASSERT_TRUE(app.call(k_commit, commit_args(begun, ticket, document)).ok());
    // The first commit ended the operation, so the repeat fails on the operation before its ticket
    // is looked at, and the text names the operation.
    EXPECT_EQ(app.call(k_commit, commit_args(begun, ticket, document)).error_text(),
              "文件操作已取消、过期或不属于当前代际");
}

TEST(CommittedSave, a_wrong_ticket_leaves_the_operation_for_the_right_one) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("a.pdf"));
    const std::string document = testing::pdf_document(100);
    // The three wrong tickets are a well-formed one that was not given out, a string that is no
    // ticket, and the right one in braces. The last shows that another spelling of the right
    // ticket is not accepted either.
    for (const std::string& wrong :
         {testing::new_operation_id(), std::string("not-a-ticket"), "{" + ticket + "}"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(app.call(k_commit, commit_args(begun, wrong, document)).error_text(),
                  "保存票据无效或已使用");
    }
    EXPECT_TRUE(dir.names().empty());
    // The three refusals have not spent the right ticket, so a mistaken call does not cost the
    // user the chosen target.
    EXPECT_TRUE(app.call(k_commit, commit_args(begun, ticket, document)).ok());
}

TEST(CommittedSave, bad_content_touches_no_file_and_ends_the_operation) {
    struct Case {
        const char* label;
        std::string content_base64;
        const char* error;
    };
    // The cases fail at successive checks: the decoding, which takes no stray character and no
    // line break, then the length, then the content against the kind chosen with the target.
    const Case cases[] = {
        {"malformed Base64", "JVBERi0=*", "文件编码无效"},
        {"Base64 with a line break", testing::base64(testing::pdf_document(60)) + "\n",
         "文件编码无效"},
        {"empty", "", "文件为空或超过 32 MiB"},
        {"not a PDF", testing::base64("a,b\n1,2\n"), "PDF/UTF-8 CSV 内容无效"},
        {"PDF with too much after its end", testing::base64(testing::pdf_document(4000, 2048)),
         "PDF/UTF-8 CSV 内容无效"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        FileBrokerApp app;
        const auto begun = app.begin();
        const std::string ticket = app.select_target(begun, dir.file("a.pdf"));
        // Built with an empty document and then overwritten, because commit_args would encode the
        // text and make malformed Base64 impossible to send.
        Json args = commit_args(begun, ticket, "");
        args["contentBase64"] = c.content_base64;
        EXPECT_EQ(app.call(k_commit, args).error_text(), c.error);
        EXPECT_TRUE(dir.names().empty());
        // Unlike a wrong ticket, bad content ends the operation, so the page has to begin again
        // and choose a target anew.
        EXPECT_FALSE(operation_is_current(app));
    }
}

// The real file steps, one of which fails (or meets a competitor) on purpose; the temporary file
// is the system's (unnamed on this file system) or the named one of file systems without
// unnamed files.
class FailingSaveFiles final : public platform::SaveFileSystem {
  public:
    // System takes whatever temporary the platform's own step creates. Named forces the named
    // form, so that its clean-up is tested on a file system that would not need it.
    enum class Temporary { System, Named };
    // Most steps return an error in place of the real work. CompetitorBeforeRename and
    // CorruptedOnDisk return none: they change what is on the disk and leave it to the save to
    // notice.
    enum class Step {
        None,
        OpenFolder,
        CreateTemp,
        PartialWrite,
        Sync,
        Rename,
        CompetitorBeforeRename,
        SyncFolder,
        ReadBack,
        CorruptedOnDisk,
    };
    explicit FailingSaveFiles(Step step, Temporary temporary = Temporary::System)
        : m_step(step), m_temporary(temporary) {}

    Result<platform::UniqueFd> open_folder(const std::string& folder) override {
        if (m_step == Step::OpenFolder) {
            return fail("injected");
        }
        return m_real.open_folder(folder);
    }
    platform::Entry entry_at(int folder, const std::string& name) override {
        m_target = name;
        return m_real.entry_at(folder, name);
    }
    Result<platform::TempFile> create_temp(int folder) override {
        if (m_step == Step::CreateTemp) {
            return fail("injected");
        }
        // Calls the named variant directly, so the save gets a temporary that is visible in the
        // folder and has to be removed or renamed.
        if (m_temporary == Temporary::Named) {
            return platform::create_named_temp(folder);
        }
        return m_real.create_temp(folder);
    }
    Result<void> write_all(int file, std::span<const std::byte> bytes) override {
        // Half of the bytes really are written, 150,000 of 300,000, before the error is returned.
        // The temporary then has partial content that must not turn up under the target name.
        if (m_step == Step::PartialWrite) {
            QB_TRY(m_real.write_all(file, bytes.first(bytes.size() / 2)));
            return fail("injected");
        }
        if (m_step == Step::CorruptedOnDisk) {
            // The bytes come in as a read-only view, so a copy is changed. One bit of the middle
            // byte flips and the length stays the same, so a comparison of sizes would not find
            // it. The document must not be empty.
            std::vector<std::byte> changed(bytes.begin(), bytes.end());
            changed[changed.size() / 2] ^= std::byte{1};
            return m_real.write_all(file, changed);
        }
        return m_real.write_all(file, bytes);
    }
    Result<void> sync_file(int file) override {
        if (m_step == Step::Sync) {
            return fail("injected");
        }
        return m_real.sync_file(file);
    }
    Result<void> give_name(int folder, const platform::TempFile& file,
                           const std::string& to) override {
        if (m_step == Step::Rename) {
            return fail("injected");
        }
        // The other file appears after the save's own check for an existing target and just before
        // the name is given. The real step then has to refuse the taken name by itself.
        if (m_step == Step::CompetitorBeforeRename) {
            // O_EXCL makes sure that this file is newly created here. The descriptor closes at the
            // end of the block, before the real step runs.
            platform::UniqueFd other(
                ::openat(folder, to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
            static_cast<void>(::write(other.get(), "theirs", 6));
        }
        return m_real.give_name(folder, file, to);
    }
    // Reached after the file has its name, so an error here cannot mean that nothing was written.
    Result<void> sync_folder(int folder) override {
        if (m_step == Step::SyncFolder) {
            return fail("injected");
        }
        return m_real.sync_folder(folder);
    }
    Result<platform::ReadBack> read_back(int file, std::uint64_t limit) override {
        if (m_step == Step::ReadBack) {
            return fail("injected");
        }
        return m_real.read_back(file, limit);
    }
    // Passed on unchanged in every mode, so the clean-up after an injected failure acts on the
    // real folder.
    void remove_entry(int folder, const std::string& name) override {
        m_real.remove_entry(folder, name);
    }

  private:
    Step m_step;
    Temporary m_temporary;
    // A reference to the platform's shared implementation, which this class does not own.
    platform::SaveFileSystem& m_real = platform::system_save_files();
    std::string m_target;
};

TEST(CommittedSave, a_failure_at_each_step_gets_its_text_and_never_a_partial_file) {
    using Step = FailingSaveFiles::Step;
    struct Case {
        const char* label;
        Step step;
        const char* error;
        // What the folder holds afterwards: nothing, the complete file as it reached the disk,
        // or the competitor's own file.
        enum class Left { Nothing, Target, Competitor } left;
    };
    // Giving the name divides the table. A failure before it leaves nothing in the folder, while
    // one after it leaves the complete file, and the text then tells the user to check the
    // location and does not claim that nothing was saved.
    const Case cases[] = {
        {"folder check", Step::OpenFolder, "目标文件夹已变化，请重新选择", Case::Left::Nothing},
        {"temporary file", Step::CreateTemp, "无法创建临时保存文件", Case::Left::Nothing},
        {"write", Step::PartialWrite, "写入失败，未保存完整文件", Case::Left::Nothing},
        {"flush", Step::Sync, "文件同步失败，未确认保存", Case::Left::Nothing},
        {"rename", Step::Rename, "目标已存在或保存失败，未覆盖已有文件", Case::Left::Nothing},
        {"file created just before the rename", Step::CompetitorBeforeRename,
         "目标已存在或保存失败，未覆盖已有文件", Case::Left::Competitor},
        {"folder flush", Step::SyncFolder, "文件可能已写入但校验失败，请核对所选位置",
         Case::Left::Target},
        {"read-back", Step::ReadBack, "文件可能已写入但回读失败，请核对所选位置",
         Case::Left::Target},
        {"read-back mismatch", Step::CorruptedOnDisk, "文件可能已写入但校验失败，请核对所选位置",
         Case::Left::Target},
    };
    const std::string document = testing::pdf_document(300'000);
    // Each of the nine failures runs with both kinds of temporary, 18 saves in all, since a named
    // temporary has to be removed explicitly after a failure.
    for (const auto temporary :
         {FailingSaveFiles::Temporary::System, FailingSaveFiles::Temporary::Named}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(temporary == FailingSaveFiles::Temporary::Named ? "named temporary"
                                                                         : "unnamed temporary");
            // A new folder for each run, because some cases leave a report.pdf that would make the
            // next selection fail.
            TempDir dir;
            // Declared before the application, which keeps a pointer to it, and so destroyed after
            // it.
            FailingSaveFiles files(c.step, temporary);
            FileBrokerApp app(&files);
            const auto begun = app.begin();
            const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
            const auto reply = app.call(k_commit, commit_args(begun, ticket, document));
            EXPECT_EQ(reply.error_text(), c.error);
            EXPECT_FALSE(operation_is_current(app));
            switch (c.left) {
                case Case::Left::Nothing:
                    EXPECT_TRUE(dir.names().empty());
                    break;
                case Case::Left::Target:
                    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.pdf"});
                    EXPECT_EQ(testing::read_file(dir.file("report.pdf")).size(), document.size());
                    break;
                case Case::Left::Competitor:
                    // The name is the same as in the Target case. Only the content shows that the
                    // competitor's file was kept and not replaced.
                    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.pdf"});
                    EXPECT_EQ(testing::read_file(dir.file("report.pdf")), "theirs");
                    break;
            }
        }
    }
}

TEST(CommittedSave, the_named_temporary_of_other_file_systems_leaves_only_the_target) {
    TempDir dir;
    FailingSaveFiles files(FailingSaveFiles::Step::None, FailingSaveFiles::Temporary::Named);
    FileBrokerApp app(&files);
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
    const std::string document = testing::pdf_document(100'000);
    ASSERT_TRUE(app.call(k_commit, commit_args(begun, ticket, document)).ok());
    // Without a failure the named temporary must be gone as well, having become the target and
    // left no second name.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(testing::read_file(dir.file("report.pdf")), document);
}

// The real file steps, one of which (the first write, or the folder flush after the rename)
// holds the save until the test lets it go on.
class HeldSaveFiles final : public platform::SaveFileSystem {
  public:
    enum class Step { Write, SyncFolder };
    explicit HeldSaveFiles(
        Step step, FailingSaveFiles::Temporary temporary = FailingSaveFiles::Temporary::System)
        : m_step(step), m_temporary(temporary) {}

    // The name of the temporary being written; empty for an unnamed one.
    std::string temporary_name() const {
        // The save writes this name on its own thread while the test reads it from another, so
        // both take the lock.
        const std::lock_guard lock(m_mutex);
        return m_temporary_name;
    }

    // Can be asked repeatedly: waiting on a shared future does not consume it. False means only
    // that the step was not reached within the bound.
    bool held_within(std::chrono::milliseconds bound) const {
        return m_held_future.wait_for(bound) == std::future_status::ready;
    }
    void release() {
        // The test releases the save, and the guard does so again at the end of the scope. A
        // second set_value would throw, and from a destructor that would end the process, so
        // call_once lets one of them through.
        std::call_once(m_released, [this] { m_release.set_value(); });
    }

    Result<platform::UniqueFd> open_folder(const std::string& folder) override {
        return m_real.open_folder(folder);
    }
    platform::Entry entry_at(int folder, const std::string& name) override {
        return m_real.entry_at(folder, name);
    }
    Result<platform::TempFile> create_temp(int folder) override {
        auto created = m_temporary == FailingSaveFiles::Temporary::Named
                           ? platform::create_named_temp(folder)
                           : m_real.create_temp(folder);
        // The name is kept before the write begins, so it can be read as soon as the write is
        // held. A failed creation has no name to keep.
        if (created) {
            const std::lock_guard lock(m_mutex);
            m_temporary_name = created->name;
        }
        return created;
    }
    Result<void> write_all(int file, std::span<const std::byte> bytes) override {
        // Holds before the first byte goes out: the temporary exists but is still empty, and the
        // target name is not yet taken.
        hold_at(Step::Write);
        return m_real.write_all(file, bytes);
    }
    Result<void> sync_file(int file) override { return m_real.sync_file(file); }
    Result<void> give_name(int folder, const platform::TempFile& file,
                           const std::string& to) override {
        return m_real.give_name(folder, file, to);
    }
    Result<void> sync_folder(int folder) override {
        // Holds after the file has been given its name but before the folder is flushed, so a
        // cancel that comes now is too late to prevent the file.
        hold_at(Step::SyncFolder);
        return m_real.sync_folder(folder);
    }
    Result<platform::ReadBack> read_back(int file, std::uint64_t limit) override {
        return m_real.read_back(file, limit);
    }
    void remove_entry(int folder, const std::string& name) override {
        m_real.remove_entry(folder, name);
    }

  private:
    void hold_at(Step step) {
        // The exchange lets the first arrival hold and all later ones pass, so a second save
        // through the same object is not stopped, and m_held is set once, as a promise allows.
        if (step == m_step && !m_was_held.exchange(true)) {
            m_held.set_value();
            // This wait has no bound. Whoever uses the class must see that release() is called, or
            // the saving thread stays here.
            m_release_future.wait();
        }
    }

    Step m_step;
    FailingSaveFiles::Temporary m_temporary;
    platform::SaveFileSystem& m_real = platform::system_save_files();
    mutable std::mutex m_mutex;
    std::string m_temporary_name;
    std::atomic<bool> m_was_held{false};
    std::promise<void> m_held;
    // Initialised from the promise declared just above it. Members are initialised in the order of
    // their declaration, so the two must not change places; the same holds for the release pair
    // below.
    std::shared_future<void> m_held_future = m_held.get_future().share();
    std::promise<void> m_release;
    std::shared_future<void> m_release_future = m_release.get_future().share();
    std::once_flag m_released;
};

// Lets a held save go on however the test ends, before the application goes.
struct ReleaseAtEnd {
    HeldSaveFiles& files;
    // Declared after the application in each test, so it is destroyed first. If an assertion
    // leaves the test early, the held save is let go before the application is taken down, which
    // could otherwise wait for it without end.
    ~ReleaseAtEnd() { files.release(); }
};

// A save that is working reaches its held step, and then its end, well within this.
constexpr auto k_save_bound = 30s;

// Whether the save reached its held step: a save that ends before it, or reaches neither it nor
// its end within the bound, fails the test at once instead of leaving it waiting.
::testing::AssertionResult reaches_held_step(const HeldSaveFiles& files,
                                             std::future<FileBrokerApp::Reply>& commit) {
    const auto until = std::chrono::steady_clock::now() + k_save_bound;
    while (std::chrono::steady_clock::now() < until) {
        // Sleeps up to 10 ms on the held step and then only glances at the reply, so both outcomes
        // are noticed quickly without a busy loop.
        if (files.held_within(10ms)) {
            return ::testing::AssertionSuccess();
        }
        if (commit.wait_for(0s) == std::future_status::ready) {
            // Taking the reply uses up the future. That is allowed only because a failed result
            // makes the callers' assertion leave the test without asking for the reply again.
            return ::testing::AssertionFailure()
                   << "the save ended before its held step: " << commit.get().body;
        }
    }
    return ::testing::AssertionFailure() << "the save reached neither its held step nor its end";
}

// The save's answer once it has been let go, within the bound.
std::optional<FileBrokerApp::Reply> answer_within_bound(std::future<FileBrokerApp::Reply>& commit) {
    // Empty means that the save is still running after the bound. The future is left untouched,
    // and the caller reports the failure in its own words.
    if (commit.wait_for(k_save_bound) != std::future_status::ready) {
        return std::nullopt;
    }
    return commit.get();
}

TEST(CommittedSave, a_cancel_while_the_save_writes_is_answered_at_once_and_stops_it) {
    TempDir dir;
    HeldSaveFiles files(HeldSaveFiles::Step::Write);
    FileBrokerApp app(&files);
    // Has to come after the application: destruction runs in reverse, so the save is released
    // first, then the application goes, then the file steps it points to.
    const ReleaseAtEnd release{files};
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
    // Started without waiting, because the save is about to be held and this thread must go on to
    // cancel it.
    auto commit =
        app.call_async(k_commit, commit_args(begun, ticket, testing::pdf_document(3'000'000)));
    ASSERT_TRUE(reaches_held_step(files, commit));

    // Both answered on the main thread while the save is still held inside its write.
    const auto cancelled =
        app.call("native_cancel_file_operation",
                 {{"operationId", begun.operation_id}, {"generation", begun.generation}});
    // True says that the cancel took effect: the file has no name yet, so the save can still be
    // stopped.
    EXPECT_EQ(cancelled.json(), Json(true));
    // A new operation begins while the earlier save still sits in its write, so the broker must
    // not count that save as the current operation after the cancel.
    const auto next = app.begin();
    EXPECT_FALSE(next.generation.empty());

    files.release();
    const auto stopped = answer_within_bound(commit);
    ASSERT_TRUE(stopped) << "the save did not end";
    // The save notices the cancel after its write has been let go, and its text states that no
    // final file was created, which the empty folder confirms.
    EXPECT_EQ(stopped->error_text(), "保存操作已取消或过期，未创建正式文件");
    EXPECT_TRUE(dir.names().empty());
    // The save ended its own operation only; the one begun meanwhile stays.
    EXPECT_TRUE(operation_is_current(app));
}

TEST(CommittedSave, a_cancel_after_the_rename_is_answered_at_once_and_the_save_completes) {
    TempDir dir;
    // The folder flush comes after the rename, so at the hold report.pdf already exists under its
    // name.
    HeldSaveFiles files(HeldSaveFiles::Step::SyncFolder);
    FileBrokerApp app(&files);
    const ReleaseAtEnd release{files};
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
    const std::string document = testing::pdf_document(3'000'000);
    auto commit = app.call_async(k_commit, commit_args(begun, ticket, document));
    ASSERT_TRUE(reaches_held_step(files, commit));

    const auto cancelled =
        app.call("native_cancel_file_operation",
                 {{"operationId", begun.operation_id}, {"generation", begun.generation}});
    // False says that the cancel came too late. Answering true would tell the page that nothing
    // was saved although the file is there.
    EXPECT_EQ(cancelled.json(), Json(false));

    files.release();
    const auto saved = answer_within_bound(commit);
    ASSERT_TRUE(saved) << "the save did not end";
    // The refused cancel must leave no trace in the save: it runs on to a normal reply with the
    // full hash, and then ends its operation as usual.
    ASSERT_TRUE(saved->ok()) << saved->body;
    EXPECT_EQ(saved->json()["sha256"], sha256_hex(document));
    EXPECT_EQ(testing::read_file(dir.file("report.pdf")), document);
    EXPECT_FALSE(operation_is_current(app));
}

// A named temporary that an earlier save left behind (a killed save cannot clean up) is removed
// by the next save into the folder; one that a running save holds, and the user's own files
// however close their names come, are kept.
TEST(CommittedSave, the_next_named_save_removes_only_the_temporaries_that_no_save_holds) {
    TempDir dir;
    // Between the prefix and .tmp stand exactly six letters or digits. The user's files listed
    // below each break that form in one way.
    const std::string abandoned = ".quillbrook-save-Ab3dE9.tmp";
    const std::string held = ".quillbrook-save-HeLd42.tmp";
    testing::write_file(dir.file(abandoned), "partial");
    testing::write_file(dir.file(held), "being written");
    // Plays a save that is still running. A flock belongs to the open file description, so it also
    // conflicts with a second open in the same process. The optional allows the test to drop it
    // later.
    auto holder = std::make_optional<platform::UniqueFd>(
        ::open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(holder->get(), LOCK_EX | LOCK_NB), 0);
    const std::vector<std::string> users_files = {
        ".quillbrook-save-Ab3dE.tmp",    // a letter short
        ".quillbrook-save-Ab3dE90.tmp",  // a letter more
        ".quillbrook-save-Ab-dE9.tmp",   // not a letter or digit
        ".quillbrook-save-Ab3dE9.tmp~",  // an editor's backup
        ".quillbrook-save-Ab3dE9.TMP",   // another case
        "quillbrook-save-Ab3dE9.tmp",    // not hidden
        ".tmpAb3dE9",                    // a common temporary form
        "linked.txt",
    };
    for (const auto& name : users_files) {
        testing::write_file(dir.file(name), "the user's");
    }
    // The exact name, but not a regular file.
    const std::string folder = ".quillbrook-save-Fo1der.tmp";
    const std::string link = ".quillbrook-save-L1nk00.tmp";
    std::filesystem::create_directory(dir.path() / folder);
    std::filesystem::create_symlink(dir.path() / "linked.txt", dir.path() / link);

    FailingSaveFiles files(FailingSaveFiles::Step::None, FailingSaveFiles::Temporary::Named);
    FileBrokerApp app(&files);
    const std::string document = testing::pdf_document(10'000);
    // Each save begins its own operation, since a commit ends the one it belongs to. The lambda
    // takes just a file name so that it can run twice in one folder.
    const auto save = [&](const std::string& name) {
        const auto begun = app.begin();
        const std::string ticket = app.select_target(begun, dir.file(name));
        const auto reply = app.call(k_commit, commit_args(begun, ticket, document));
        EXPECT_TRUE(reply.ok()) << reply.body;
    };
    save("first.pdf");
    // Everything is expected to stay except the abandoned temporary, and the new document joins
    // it. The list is sorted because the folder's names are compared as one whole list.
    std::vector<std::string> expected = users_files;
    expected.insert(expected.end(), {held, folder, link, "first.pdf"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
    for (const auto& name : users_files) {
        EXPECT_EQ(testing::read_file(dir.file(name)), "the user's") << name;
    }
    // The content counts too: a held temporary that was emptied or rewritten would still be listed
    // under its name.
    EXPECT_EQ(testing::read_file(dir.file(held)), "being written");

    // Once its save has ended without cleaning up, the next save removes it too.
    holder.reset();
    save("second.pdf");
    // The second save removes the temporary that the first one had to keep, so the expected list
    // loses one name and gains second.pdf.
    expected.erase(std::find(expected.begin(), expected.end(), held));
    expected.emplace_back("second.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.names(), expected);
}

// A save writing its named temporary holds it: another save into the folder meanwhile keeps it,
// and the first save completes.
TEST(CommittedSave, a_named_temporary_being_written_is_kept_by_another_save_into_the_folder) {
    TempDir dir;
    HeldSaveFiles files(HeldSaveFiles::Step::Write, FailingSaveFiles::Temporary::Named);
    FileBrokerApp app(&files);
    const ReleaseAtEnd release{files};
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("report.pdf"));
    const std::string document = testing::pdf_document(1'000'000);
    auto commit = app.call_async(k_commit, commit_args(begun, ticket, document));
    ASSERT_TRUE(reaches_held_step(files, commit));
    // Available at this point because the temporary is created, and its name noted, before the
    // write that is being held.
    const std::string temporary = files.temporary_name();
    ASSERT_FALSE(temporary.empty());
    // While the save is writing, the folder shows only the temporary. The target name does not
    // appear before the content is complete.
    EXPECT_EQ(dir.names(), std::vector<std::string>{temporary});

    // Another save's temporary, made in the same folder while the first one writes.
    const platform::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    // Creates the second temporary directly and not through another save, because every save of
    // this application would go through the same file steps.
    auto other = platform::create_named_temp(folder.get());
    ASSERT_TRUE(other);
    // The temporary names are not known beforehand, so the smaller one is put first to match the
    // sorted listing.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{std::min(temporary, other->name),
                                                     std::max(temporary, other->name)}));
    ::unlinkat(folder.get(), other->name.c_str(), 0);

    files.release();
    // The save must still find its own temporary under the noted name, or it could not turn it
    // into the target.
    const auto saved = answer_within_bound(commit);
    ASSERT_TRUE(saved) << "the save did not end";
    ASSERT_TRUE(saved->ok()) << saved->body;
    EXPECT_EQ(dir.names(), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(testing::read_file(dir.file("report.pdf")), document);
}

// A hard link fails when the new name exists, whereas a plain rename would replace the file there.
// That is why the link comes first and the old name is removed only afterwards.
TEST(CommittedSave, the_link_fallback_never_replaces_an_existing_name) {
    TempDir dir;
    testing::write_file(dir.file("tmp"), "new");
    testing::write_file(dir.file("taken"), "old");
    platform::UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_FALSE(platform::link_then_unlink(folder.get(), "tmp", "taken"));
    EXPECT_EQ(testing::read_file(dir.file("taken")), "old");
    // The refused attempt has to leave "tmp" in place, since the same file is now linked under a
    // free name. The listing after it shows that "tmp" went away only this time.
    ASSERT_TRUE(platform::link_then_unlink(folder.get(), "tmp", "free"));
    EXPECT_EQ(testing::read_file(dir.file("free")), "new");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"free", "taken"}));
}

TEST(CommittedSave, a_file_created_after_the_selection_is_never_overwritten) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    const std::string ticket = app.select_target(begun, dir.file("a.pdf"));
    // The name was free when the target was selected. The commit therefore has to look again and
    // may not rely on what the selection found.
    testing::write_file(dir.file("a.pdf"), "someone else's");
    EXPECT_EQ(
        app.call(k_commit, commit_args(begun, ticket, testing::pdf_document(100))).error_text(),
        "目标已存在或被其他操作创建；未覆盖文件");
    EXPECT_EQ(testing::read_file(dir.file("a.pdf")), "someone else's");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"a.pdf"});
    EXPECT_FALSE(operation_is_current(app));
}

TEST(CommittedSave, a_folder_moved_away_or_replaced_by_a_link_is_not_written_to) {
    for (const bool replaced_by_link : {false, true}) {
        SCOPED_TRACE(replaced_by_link ? "replaced by a link" : "moved away");
        TempDir dir;
        std::filesystem::create_directory(dir.path() / "chosen");
        FileBrokerApp app;
        const auto begun = app.begin();
        const std::string ticket =
            app.select_target(begun, (dir.path() / "chosen" / "a.pdf").string());
        // After the move the stored path leads nowhere. In the second round a link takes its
        // place, so the path works again and even reaches the same folder, but the commit must
        // still refuse it.
        std::filesystem::rename(dir.path() / "chosen", dir.path() / "moved");
        if (replaced_by_link) {
            std::filesystem::create_directory_symlink(dir.path() / "moved", dir.path() / "chosen");
        }
        EXPECT_EQ(
            app.call(k_commit, commit_args(begun, ticket, testing::pdf_document(100))).error_text(),
            "目标文件夹已变化，请重新选择");
        // Looks into the moved folder under its new name, which would show a file written there
        // through the link.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "moved"));
    }
}

TEST(SaveTarget, the_chosen_location_is_checked_before_it_becomes_a_target) {
    TempDir dir;
    testing::write_file(dir.file("existing.pdf"), "keep me");
    testing::write_file(dir.file("plain-file"), "x");
    std::filesystem::create_directory(dir.path() / "folder.pdf");
    // The link's target does not exist, so a check that follows links would call the name free. It
    // has to count as taken all the same.
    std::filesystem::create_symlink(dir.file("gone.pdf"), dir.file("dangling.pdf"));
    struct Case {
        const char* label;
        platform::DialogLocation chosen;
        const char* error;
    };
    using Kind = platform::DialogLocation::Kind;
    // The cases cover a name already in use, a path that yields no file name, a name outside the
    // rules, a folder that cannot be used, and a location that is no absolute local path. CON is a
    // Windows device name and is refused on this system too.
    const Case cases[] = {
        {"existing file",
         {Kind::Path, dir.file("existing.pdf")},
         "目标已存在；请选择新文件名，应用不会覆盖已有文件"},
        {"dangling link",
         {Kind::Path, dir.file("dangling.pdf")},
         "目标已存在；请选择新文件名，应用不会覆盖已有文件"},
        {"existing folder",
         {Kind::Path, dir.file("folder.pdf")},
         "目标已存在；请选择新文件名，应用不会覆盖已有文件"},
        {"no file name", {Kind::Path, dir.path().string() + "/"}, "所选文件名无效"},
        {"parent reference", {Kind::Path, dir.path().string() + "/.."}, "所选文件名无效"},
        {"reserved name",
         {Kind::Path, dir.file("CON.pdf")},
         "保存文件名无效；请选择普通 PDF/CSV 文件名"},
        {"other extension",
         {Kind::Path, dir.file("a.txt")},
         "保存文件名无效；请选择普通 PDF/CSV 文件名"},
        {"missing folder", {Kind::Path, dir.file("missing") + "/a.pdf"}, "目标文件夹不可访问"},
        {"under a file", {Kind::Path, dir.file("plain-file") + "/a.pdf"}, "目标不是文件夹"},
        {"not a local path", {Kind::Url, "sftp://server/a.pdf"}, "保存目标不是本地文件"},
        {"relative path", {Kind::Path, "a.pdf"}, "保存目标不是本地文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileBrokerApp app;
        const auto begun = app.begin();
        app.dialogs().push(ScriptedFileDialogs::choose({c.chosen}));
        // The suggested name is a good one in every case, so each refusal comes from the location
        // chosen in the window.
        EXPECT_EQ(app.call(k_select, select_args(begun, "a.pdf")).error_text(), c.error);
        EXPECT_FALSE(operation_is_current(app));
    }
    EXPECT_EQ(testing::read_file(dir.file("existing.pdf")), "keep me");
}

TEST(SaveTarget, a_target_through_a_linked_folder_is_stored_resolved) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "real");
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    FileBrokerApp app;
    const auto begun = app.begin();
    // The path goes through the link, which is allowed at selection. Only its resolved form is
    // stored, so a later change of the link does not redirect the save.
    const std::string ticket = app.select_target(begun, dir.file("link") + "/a.pdf");
    {
        // The inner block gives the lock back before the commit, which has to reach the same
        // state.
        auto locked = app.broker().state().lock();
        EXPECT_EQ((*locked)->current->save_target->folder, (dir.path() / "real").string());
    }
    ASSERT_TRUE(app.call(k_commit, commit_args(begun, ticket, testing::pdf_document(100))).ok());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "real" / "a.pdf"));
}

TEST(SaveTarget, a_bad_filename_is_refused_before_any_window_opens) {
    FileBrokerApp app;
    const auto begun = app.begin();
    // A climb out of the folder, an absolute path, an extension that does not fit the kind pdf,
    // and a reserved device name in lower case. One operation serves all four because none of the
    // refusals uses it up.
    for (const char* name : {"../../etc/passwd.pdf", "/tmp/a.pdf", "a.csv", "lpt1.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(app.call(k_select, select_args(begun, name)).error_text(),
                  "保存文件名无效；请选择普通 PDF/CSV 文件名");
    }
    EXPECT_TRUE(app.dialogs().requests().empty());
    EXPECT_TRUE(operation_is_current(app));  // refused before the claim
}

TEST(SaveTarget, the_user_cancelling_the_window_ends_the_operation) {
    FileBrokerApp app;
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::user_cancels());
    // A cancelled window is a successful reply whose ticket and name are present but null, so the
    // page can read both fields whatever the status.
    EXPECT_EQ(app.call(k_select, select_args(begun, "a.pdf")).body,
              R"({"status":"cancelled","operationId":")" + begun.operation_id
                  + R"(","ticket":null,"name":null})");
    EXPECT_FALSE(operation_is_current(app));
}

TEST(SaveTarget, one_system_window_per_operation) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    // This selection claims the operation. From then on neither a second save window nor an image
    // window may open for it, and the request count of 1 shows that none did.
    app.select_target(begun, dir.file("a.pdf"));
    EXPECT_EQ(app.call(k_select, select_args(begun, "b.pdf")).error_text(),
              "文件操作已经领取，不能重复打开系统窗口");
    EXPECT_EQ(app.call("native_pick_images",
                       {{"operationId", begun.operation_id}, {"generation", begun.generation}})
                  .error_text(),
              "文件操作已经领取，不能重复打开系统窗口");
    EXPECT_EQ(app.dialogs().requests().size(), 1U);
}

TEST(SaveTarget, a_stale_generation_opens_nothing) {
    FileBrokerApp app;
    const auto begun = app.begin();
    auto args = select_args(begun, "a.pdf");
    // The value "2" is well formed but does not match, while "01" is not accepted as a generation
    // at all because of its leading zero. That is why the two get different texts.
    args["generation"] = "2";
    EXPECT_EQ(app.call(k_select, args).error_text(), "文件操作已取消、过期或不属于当前代际");
    args["generation"] = "01";
    EXPECT_EQ(app.call(k_select, args).error_text(), "操作代际无效");
    EXPECT_TRUE(app.dialogs().requests().empty());
}

TEST(SaveTarget, a_window_that_ends_without_an_answer_ends_the_operation) {
    FileBrokerApp app;
    const auto begun = app.begin();
    // The window goes away without saying whether the user chose or cancelled. This is reported as
    // an error, unlike a cancel by the user, but it ends the operation too.
    app.dialogs().push(ScriptedFileDialogs::end_without_answer());
    EXPECT_EQ(app.call(k_select, select_args(begun, "a.pdf")).error_text(),
              "系统文件窗口未返回结果");
    EXPECT_FALSE(operation_is_current(app));
}

TEST(SaveTarget, cancelling_during_the_window_closes_it_and_drops_its_late_answer) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::hold());
    auto selection = app.call_async(k_select, select_args(begun, "a.pdf"));
    // The cancel must meet an open window, so the test waits until the dialog has been shown
    // before it sends the command.
    ASSERT_TRUE(app.dialogs().wait_until_shown(1, 10s));
    EXPECT_EQ(app.call("native_cancel_file_operation",
                       {{"operationId", begun.operation_id}, {"generation", begun.generation}})
                  .body,
              "true");
    // The pending selection ends with an error text and not with the "cancelled" status, which is
    // the reply to a user who closes the window.
    EXPECT_EQ(selection.get().error_text(), "文件选择已取消");
    EXPECT_EQ(app.dialogs().closed_while_open(), 1U);
    // The answer is made up only after the window was closed. It must find no window waiting for
    // it, or it could turn a cancelled operation into a save target.
    platform::DialogAnswer late;
    late.locations.push_back({platform::DialogLocation::Kind::Path, dir.file("a.pdf")});
    EXPECT_FALSE(app.dialogs().answer_held(late));
    // A new operation can begin at once.
    EXPECT_EQ(app.begin().generation, "2");
}

TEST(SaveTarget, the_deadline_during_the_window_closes_it) {
    // The operation lives for 300 ms and nobody answers the held window, so the call can return
    // only because the deadline ends it.
    FileBrokerApp app(nullptr, 300ms);
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::hold());
    EXPECT_EQ(app.call(k_select, select_args(begun, "a.pdf")).error_text(), "文件选择已过期");
    EXPECT_EQ(app.dialogs().closed_while_open(), 1U);
    EXPECT_FALSE(operation_is_current(app));
}

TEST(SaveTarget, a_second_begin_while_the_window_is_open_is_refused) {
    TempDir dir;
    FileBrokerApp app;
    const auto begun = app.begin();
    app.dialogs().push(ScriptedFileDialogs::hold());
    auto selection = app.call_async(k_select, select_args(begun, "a.pdf"));
    ASSERT_TRUE(app.dialogs().wait_until_shown(1, 10s));
    // An open window keeps its operation current, so another begin is refused until that operation
    // has been completed or cancelled.
    EXPECT_EQ(
        app.call("native_begin_file_operation", {{"operationId", testing::new_operation_id()}})
            .error_text(),
        "已有系统文件操作正在进行，请先完成或取消");
    platform::DialogAnswer answer;
    answer.locations.push_back({platform::DialogLocation::Kind::Path, dir.file("a.pdf")});
    // The refused begin must not have disturbed the first operation: its window still takes the
    // answer, and the selection succeeds with the chosen name.
    ASSERT_TRUE(app.dialogs().answer_held(answer));
    const auto reply = selection.get();
    ASSERT_TRUE(reply.ok()) << reply.body;
    EXPECT_EQ(reply.json()["status"], "selected");
    EXPECT_EQ(reply.json()["name"], "a.pdf");
}

}  // namespace
}  // namespace qb
