// Runs an application on the headless window system, with its loop on a thread of its own
// (that thread is the application's main thread), and lets a test call commands as the page in
// a window would.
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/web_window_headless.hpp"
#include "webhost/application.hpp"
#include "webhost/builder.hpp"

namespace qb::testing {

struct Answer {
    int status = 0;
    std::string content_type;
    std::string body;
    std::vector<platform::Header> headers;
};

struct CallOptions {
    std::string window_label = "main";
    std::optional<std::string> page_uri;    // default: the window's own page
    std::optional<std::string> invoke_key;  // default: the launch's key
    std::string content_type = "application/json";
    std::string method = "POST";
    std::optional<std::string> raw_path;  // default: "/" + the encoded command
    std::vector<platform::Header> extra_headers;
    // When valid, the body is still arriving until this is ready.
    std::shared_future<void> body_arrives;
};

// Percent-encodes a command name as the page's bridge script does.
std::string encode_command(std::string_view command);

// A context with the window "main" and an empty asset table, for tests that build their own.
webhost::Context minimal_context();

class HeadlessHarness {
  public:
    // Builds the application from `builder` and `context` and starts its loop. Fails the test
    // (and leaves app() unusable) when the build fails.
    HeadlessHarness(webhost::Builder& builder, webhost::Context context);
    ~HeadlessHarness();
    HeadlessHarness(const HeadlessHarness&) = delete;
    HeadlessHarness& operator=(const HeadlessHarness&) = delete;

    bool ok() const { return m_app != nullptr; }
    webhost::App& app() { return *m_app; }
    platform::HeadlessWindowSystem& system() { return *m_system; }
    const std::string& invoke_key() const { return m_key; }

    // Sends one call and waits for its answer; nothing when the host dropped it unanswered (known
    // as soon as it is dropped) or it got none within `wait`.
    std::optional<Answer> call(const std::string& command, std::string body = "{}",
                               const CallOptions& options = {},
                               std::chrono::milliseconds wait = std::chrono::seconds(10));

    // Sends one call and returns at once; the future settles as call()'s answer does.
    std::future<std::optional<Answer>> send(const std::string& command, std::string body = "{}",
                                            const CallOptions& options = {});

    // A raw request to any scheme (assets, say).
    std::optional<Answer> request(platform::HeadlessWindowSystem::PageRequest request,
                                  std::chrono::milliseconds wait = std::chrono::seconds(10));

    // Runs `task` on the loop thread and waits for it.
    void on_main(const std::function<void()>& task);

  private:
    std::unique_ptr<webhost::App> m_app;
    platform::HeadlessWindowSystem* m_system = nullptr;
    std::string m_key;
    std::thread m_loop;
};

}  // namespace qb::testing
