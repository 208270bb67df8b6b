// Shared pieces of the core tests: a temporary folder of real files, documents of each kind,
// and an application on the headless window system whose file broker uses scripted dialogs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "core/files/native_files.hpp"
#include "platform/file_dialogs_scripted.hpp"
#include "tests/support/headless_harness.hpp"
#include "webhost/json.hpp"

namespace qb::testing {

// A fresh folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Every name in the folder, sorted.
    std::vector<std::string> names() const;

  private:
    std::filesystem::path m_path;
};

void write_file(const std::string& path, std::string_view bytes);
std::string read_file(const std::string& path);

std::string base64(std::string_view bytes);
// A PDF of exactly `size` bytes (at least 16): header, filler, "%%EOF" and `trailing` bytes.
std::string pdf_document(std::size_t size, std::size_t trailing = 1);

// Ids for operations: valid version-4 UUIDs, distinct per call.
std::string new_operation_id();

// A command's answer as the page gets it.
struct CommandReply {
    int status = 0;
    std::string content_type;
    std::string body;
    // Its JSON value (for a JSON answer).
    webhost::Json json() const;
    bool ok() const { return status == 200; }
    // The rejection's text, or "" when it is not a rejection with a text.
    std::string error_text() const;
};

// An application on the headless window system with the window "main" and a second window
// "other", the states `manage` registers and the program's command handler; none (and a test
// failure) when no builder can be made.
std::unique_ptr<HeadlessHarness> start_command_app(
    const std::function<void(webhost::Builder&)>& manage);
// One command through the command bridge as the page's would go; an empty reply (and a test
// failure) when no answer comes.
CommandReply call_command(HeadlessHarness& harness, const std::string& command, std::string body,
                          const CallOptions& options);

// An application with the window "main" and a second window "other", whose NativeFileBroker
// uses scripted dialogs, the given file steps and operation lifetime; calls go through the
// command bridge as the page's would.
class FileBrokerApp {
  public:
    explicit FileBrokerApp(platform::SaveFileSystem* files = nullptr,
                           std::chrono::nanoseconds lifetime = core::k_file_operation_lifetime);

    platform::ScriptedFileDialogs& dialogs() { return *m_dialogs; }
    core::NativeFileBroker& broker() { return *m_broker; }
    HeadlessHarness& harness() { return *m_harness; }

    using Reply = CommandReply;
    Reply call(const std::string& command, const webhost::Json& args,
               const std::string& window = "main");
    Reply call_raw(const std::string& command, std::string body, const CallOptions& options);
    std::future<Reply> call_async(const std::string& command, const webhost::Json& args);

    // Begins an operation; its id and generation text.
    struct Begun {
        std::string operation_id;
        std::string generation;
    };
    Begun begin();
    // Begins and selects a save target at `path` through a scripted dialog; the ticket.
    std::string select_target(const Begun& begun, const std::string& path,
                              const std::string& kind = "pdf");

  private:
    std::shared_ptr<platform::ScriptedFileDialogs> m_dialogs;
    std::shared_ptr<core::NativeFileBroker> m_broker;
    std::unique_ptr<HeadlessHarness> m_harness;
};

}  // namespace qb::testing
