// A window system without a display, for tests: the test plays the page. It sends scheme
// requests as a page in a window would and reads the answers; windows keep the scripts they
// were given and a state the test can set. The loop runs posted tasks on the thread that runs it.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/web_window.hpp"

namespace qb::platform {

class HeadlessWindow final : public WebWindow {
  public:
    explicit HeadlessWindow(WindowSpec spec) : m_spec(std::move(spec)) {}

    const std::string& label() const override { return m_spec.label; }
    bool is_visible() const override { return visible; }
    bool is_focused() const override { return focused; }
    bool is_minimized() const override { return minimized; }
    WindowGeometry geometry() const override { return shape; }
    void evaluate_script(const std::string& script) override { evaluated.push_back(script); }

    const WindowSpec& spec() const { return m_spec; }
    const std::string& page_uri() const { return m_spec.start_uri; }

    bool visible = true;
    bool focused = true;
    bool minimized = false;
    WindowGeometry shape{1080, 700, 1080, 700, 0, 0, 0, 0, 1.0, false, false};
    std::vector<std::string> evaluated;

  private:
    WindowSpec m_spec;
};

class HeadlessWindowSystem final : public WindowSystem {
  public:
    HeadlessWindowSystem();

    void register_scheme(const std::string& scheme, SchemeHandler handler) override;
    Result<WebWindow*> create_window(const WindowSpec& spec) override;
    WebWindow* find_window(std::string_view label) override;
    int run(std::function<void()> on_ready) override;
    void quit(int exit_code) override;
    void post(std::function<void()> task) override;
    bool on_main_thread() const override;

    // Test side, any thread. `window_label` empty plays a caller that is not a window. The answer
    // arrives through `on_answer` on the loop's thread; a dropped request never calls it, and
    // calls `on_dropped` instead once the host has let go of it.
    struct PageRequest {
        std::string window_label = "main";
        std::string scheme;
        std::string path;
        std::string method = "POST";
        std::vector<Header> headers;
        SecureBytes body;
        std::optional<std::string> page_uri;  // defaults to the window's page
        bool body_too_large = false;          // plays a body past any limit the host sets
        // When valid, the body is still arriving until this is ready; the host's read of it
        // waits on a thread of its own meanwhile.
        std::shared_future<void> body_arrives;
    };
    void send(PageRequest request, std::function<void(SchemeResponse)> on_answer,
              std::function<void()> on_dropped = {});

    // Loop thread only.
    HeadlessWindow* window(const std::string& label);
    // Destroys the window as a user closing it would; false when there is none.
    bool close_window(const std::string& label);

    // How many posted tasks wait for the loop, not counting the one it runs now.
    std::size_t queued() const;

    // How many requests were dropped unanswered so far.
    std::size_t dropped() const;

    // How many body bytes the host has read so far, all requests together.
    std::size_t body_bytes_read() const;

    ~HeadlessWindowSystem() override;
    HeadlessWindowSystem(const HeadlessWindowSystem&) = delete;
    HeadlessWindowSystem& operator=(const HeadlessWindowSystem&) = delete;

    // Runs `read` on a thread that the system joins before it goes.
    void start_reader(std::function<void()> read);

  private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_quit = false;
    int m_exit_code = 0;
    std::thread::id m_loop_thread;
    std::map<std::string, SchemeHandler> m_schemes;
    std::map<std::string, std::unique_ptr<HeadlessWindow>, std::less<>> m_windows;
    std::shared_ptr<std::atomic<std::size_t>> m_dropped;
    std::shared_ptr<std::atomic<std::size_t>> m_body_bytes_read;
    std::mutex m_readers_mutex;
    std::vector<std::thread> m_readers;
};

}  // namespace qb::platform
