/*
 * Gives the core tests temporary folders, sample documents and a running application on the
 * headless harness, whose commands they call as a page would. FileBrokerApp shares one scripted
 * dialog object with its broker, so a test queues the user's choice there before the command that
 * asks for it. Its calls all pass through call_command, which waits for the answer. A save starts
 * with begin(), whose operation id and generation select_target() sends back to obtain a ticket.
 * Problems in these steps are recorded as test failures and mostly give empty values, so the
 * calling test goes on.
 */
#include "tests/core/core_test_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/native_dispatch.hpp"
#include "core/common/uuid.hpp"
#include "platform/base64.hpp"

namespace qb::testing {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern is a writable string and
    // holds the real folder name afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "qb-core-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary folder";
    }
    // Canonical from the start, so that paths compare with what the broker resolves.
    m_path = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    // The overload with an error code does not throw for a file system error, which matters in a
    // destructor. A folder that cannot be removed is left behind silently.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::vector<std::string> TempDir::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
        names.push_back(entry.path().filename().string());
    }
    // The directory iterator promises no order, so the names are sorted to let tests compare them
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Replaces a file that already exists. Binary mode keeps the bytes as given.
void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string base64(std::string_view bytes) {
    return platform::encode_base64(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Makes a text of `size` bytes that begins and ends like a PDF, with `trailing` newlines after the
// end marker. With size 100 and trailing 2, the fixed parts take 9 + 5 + 2 = 16 bytes and the
// filler 84. A size below the fixed parts gives no filler and a longer result: size 10 without
// trailing gives 14 bytes.
std::string pdf_document(std::size_t size, std::size_t trailing) {
    std::string document = "%PDF-1.7\n";
    const std::size_t fixed = document.size() + 5 + trailing;
    std::size_t filler = size > fixed ? size - fixed : 0;
    for (std::size_t i = 0; i < filler; ++i) {
        // The filler depends only on the position, so equal arguments give equal documents. It
        // holds only lower-case letters and therefore never a second end marker. The i / 13 term
        // shifts the pattern, which would otherwise repeat every 26 bytes.
        document += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    document += "%%EOF";
    document.append(trailing, '\n');
    return document;
}

std::string new_operation_id() {
    return core::new_ticket();
}

webhost::Json CommandReply::json() const {
    // With exceptions turned off, a body that is not JSON gives a discarded value, which is no
    // string, object or any other type.
    return webhost::Json::parse(body, nullptr, false);
}

std::string CommandReply::error_text() const {
    const auto value = json();
    // Only status 400 with a JSON string counts as an error text; any other reply gives an empty
    // string.
    return status == 400 && value.is_string() ? value.get<std::string>() : std::string();
}

std::unique_ptr<HeadlessHarness> start_command_app(
    const std::function<void(webhost::Builder&)>& manage) {
    auto builder = webhost::Builder::create();
    if (!builder) {
        ADD_FAILURE() << "no builder";
        return nullptr;
    }
    // The caller's states are added before the harness takes the builder, so the commands find
    // them once the application runs.
    manage(*builder);
    builder->invoke_handler(app::dispatch_native_command, app::native_command_intake);
    webhost::Context context = minimal_context();
    // A second window with the same settings lets tests call commands from a window other than
    // main.
    webhost::WindowConfig other = context.windows.front();
    other.label = "other";
    context.windows.push_back(other);
    return std::make_unique<HeadlessHarness>(*builder, std::move(context));
}

CommandReply call_command(HeadlessHarness& harness, const std::string& command, std::string body,
                          const CallOptions& options) {
    // Waits up to 60 seconds. Without an answer, the test is marked as failed and gets a default
    // reply instead of hanging.
    auto answer = harness.call(command, std::move(body), options, std::chrono::seconds(60));
    if (!answer) {
        ADD_FAILURE() << command << " got no answer";
        return CommandReply{};
    }
    return CommandReply{answer->status, answer->content_type, answer->body};
}

// The broker needs the dialogs and the harness needs the broker, so the members must be declared
// in this order. A null `files` selects the real file system.
FileBrokerApp::FileBrokerApp(platform::SaveFileSystem* files, std::chrono::nanoseconds lifetime)
    : m_dialogs(std::make_shared<platform::ScriptedFileDialogs>()),
      m_broker(std::make_shared<core::NativeFileBroker>(core::FileBrokerSeams{
          m_dialogs, files != nullptr ? files : &platform::system_save_files(), lifetime})),
      m_harness(
          start_command_app([this](webhost::Builder& builder) { builder.manage(m_broker); })) {}

FileBrokerApp::Reply FileBrokerApp::call_raw(const std::string& command, std::string body,
                                             const CallOptions& options) {
    return call_command(*m_harness, command, std::move(body), options);
}

FileBrokerApp::Reply FileBrokerApp::call(const std::string& command, const webhost::Json& args,
                                         const std::string& window) {
    CallOptions options;
    options.window_label = window;
    return call_raw(command, args.dump(), options);
}

std::future<FileBrokerApp::Reply> FileBrokerApp::call_async(const std::string& command,
                                                            const webhost::Json& args) {
    // The command and arguments are copied because the caller's may be gone before the thread
    // reads them. `this` is not copied, so the object must outlive the call.
    return std::async(std::launch::async, [this, command, args] { return call(command, args); });
}

FileBrokerApp::Begun FileBrokerApp::begin() {
    const std::string id = new_operation_id();
    const Reply reply = call("native_begin_file_operation", {{"operationId", id}});
    EXPECT_TRUE(reply.ok()) << reply.body;
    // A reply without a generation gives an empty one.
    return Begun{id, reply.json().value("generation", "")};
}

std::string FileBrokerApp::select_target(const Begun& begun, const std::string& path,
                                         const std::string& kind) {
    // The choice is queued first, since the command below consumes it when it asks for a path.
    m_dialogs->push(platform::ScriptedFileDialogs::choose_paths({path}));
    // The name sent is the last part of the path: /tmp/x/a.pdf gives a.pdf.
    const std::string name = std::filesystem::path(path).filename().string();
    const Reply reply = call("native_select_save_target", {{"operationId", begun.operation_id},
                                                           {"generation", begun.generation},
                                                           {"filename", name},
                                                           {"kind", kind}});
    EXPECT_TRUE(reply.ok()) << reply.body;
    return reply.json().value("ticket", "");
}

}  // namespace qb::testing
