#include "platform/web_window_headless.hpp"

#include <atomic>

namespace qb::platform {
namespace {

class HeadlessResponder final : public SchemeResponder {
  public:
    HeadlessResponder(HeadlessWindowSystem& system, std::function<void(SchemeResponse)> on_answer,
                      std::function<void()> on_dropped,
                      std::shared_ptr<std::atomic<std::size_t>> dropped)
        : m_system(system),
          m_on_answer(std::move(on_answer)),
          m_on_dropped(std::move(on_dropped)),
          m_dropped(std::move(dropped)) {}
    ~HeadlessResponder() override {
        if (!m_answered) {
            m_dropped->fetch_add(1);
            if (m_on_dropped) {
                m_on_dropped();
            }
        }
    }
    HeadlessResponder(const HeadlessResponder&) = delete;
    HeadlessResponder& operator=(const HeadlessResponder&) = delete;

    void respond(SchemeResponse response) override {
        if (m_answered) {
            return;
        }
        m_answered = true;
        auto shared = std::make_shared<SchemeResponse>(std::move(response));
        m_system.post(
            [on_answer = std::move(m_on_answer), shared] { on_answer(std::move(*shared)); });
    }

  private:
    HeadlessWindowSystem& m_system;
    std::function<void(SchemeResponse)> m_on_answer;
    std::function<void()> m_on_dropped;
    std::shared_ptr<std::atomic<std::size_t>> m_dropped;
    bool m_answered = false;
};

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem()
    : m_loop_thread(std::this_thread::get_id()),
      m_dropped(std::make_shared<std::atomic<std::size_t>>(0)) {}

void HeadlessWindowSystem::register_scheme(const std::string& scheme, SchemeHandler handler) {
    m_schemes[scheme] = std::move(handler);
}

Result<WebWindow*> HeadlessWindowSystem::create_window(const WindowSpec& spec) {
    if (m_windows.contains(spec.label)) {
        return fail("a window labelled " + spec.label + " already exists");
    }
    auto window = std::make_unique<HeadlessWindow>(spec);
    WebWindow* result = window.get();
    m_windows[spec.label] = std::move(window);
    return result;
}

int HeadlessWindowSystem::run(std::function<void()> on_ready) {
    {
        std::lock_guard lock(m_mutex);
        m_loop_thread = std::this_thread::get_id();
        m_tasks.push_front(std::move(on_ready));
    }
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            if (m_quit) {
                return m_exit_code;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

void HeadlessWindowSystem::quit(int exit_code) {
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_exit_code = exit_code;
    m_wake.notify_all();
}

void HeadlessWindowSystem::post(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    m_wake.notify_all();
}

bool HeadlessWindowSystem::on_main_thread() const {
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_loop_thread;
}

void HeadlessWindowSystem::send(PageRequest request, std::function<void(SchemeResponse)> on_answer,
                                std::function<void()> on_dropped) {
    auto shared = std::make_shared<PageRequest>(std::move(request));
    post([this, shared, on_answer = std::move(on_answer),
          on_dropped = std::move(on_dropped)]() mutable {
        auto scheme = m_schemes.find(shared->scheme);
        if (scheme == m_schemes.end()) {
            m_dropped->fetch_add(1);
            if (on_dropped) {
                on_dropped();
            }
            return;
        }
        SchemeRequest incoming;
        incoming.uri = shared->scheme + "://localhost" + shared->path;
        incoming.path = shared->path;
        incoming.method = shared->method;
        incoming.headers = std::move(shared->headers);
        incoming.body = std::move(shared->body);
        incoming.window_label = shared->window_label;
        incoming.body_too_large = shared->body_too_large;
        if (HeadlessWindow* w = window(shared->window_label)) {
            incoming.page_uri = w->page_uri();
        }
        if (shared->page_uri) {
            incoming.page_uri = *shared->page_uri;
        }
        scheme->second(std::move(incoming),
                       std::make_unique<HeadlessResponder>(*this, std::move(on_answer),
                                                           std::move(on_dropped), m_dropped));
    });
}

WebWindow* HeadlessWindowSystem::find_window(std::string_view label) {
    const auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.get();
}

bool HeadlessWindowSystem::close_window(const std::string& label) {
    return m_windows.erase(label) > 0;
}

std::size_t HeadlessWindowSystem::queued() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

HeadlessWindow* HeadlessWindowSystem::window(const std::string& label) {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.get();
}

std::size_t HeadlessWindowSystem::dropped() const {
    return m_dropped->load();
}

}  // namespace qb::platform
