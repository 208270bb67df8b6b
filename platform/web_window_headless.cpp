/*
 * Stands in for the real window system with no display: windows are plain objects, and the main
 * loop is a queue of tasks under a mutex. send plays the part of a page, as it queues a request
 * that run hands to the scheme's handler on the loop thread. The answer is posted back to the same
 * queue, while a responder let go unanswered is counted and reported. Bodies that arrive late are
 * read on threads of their own, which the destructor joins.
 */
#include "platform/web_window_headless.hpp"

#include <atomic>

namespace qb::platform {
namespace {

// Ends in one of two ways: an answer, delivered by a task on the loop, or a drop, reported by the
// destructor.
class HeadlessResponder final : public SchemeResponder {
  public:
    HeadlessResponder(HeadlessWindowSystem& system, std::function<void(SchemeResponse)> on_answer,
                      std::function<void()> on_dropped,
                      std::shared_ptr<std::atomic<std::size_t>> dropped)
        : m_system(system),
          m_on_answer(std::move(on_answer)),
          m_on_dropped(std::move(on_dropped)),
          m_dropped(std::move(dropped)) {}
    // The drop is reported at once on whichever thread lets the responder go, so on_dropped must
    // not count on the loop thread. The counter is shared and needs no system to be alive.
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
        // Kept behind a shared pointer so that the closure can be copied, as std::function
        // requires, without copying the body.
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

// Reads as the real window's body does: never more than one byte past the limit.
class HeadlessRequestBody final : public RequestBody {
  public:
    HeadlessRequestBody(HeadlessWindowSystem& system, SecureBytes bytes, bool endless,
                        std::shared_future<void> arrives,
                        std::shared_ptr<std::atomic<std::size_t>> bytes_read)
        : m_system(system),
          m_bytes(std::move(bytes)),
          m_endless(endless),
          m_arrives(std::move(arrives)),
          m_bytes_read(std::move(bytes_read)) {}

    // Calls done before it returns when no arrival is awaited, otherwise from a reader thread. The
    // work captures what it needs and nothing of this object, which may therefore be gone by the
    // time it runs.
    void read(std::size_t limit, std::function<void(BodyRead)> done) override {
        auto take = [limit, bytes = std::move(m_bytes), endless = m_endless, counter = m_bytes_read,
                     done = std::move(done)]() mutable {
            BodyRead body;
            // With a limit of 10, a body of 11 bytes or more counts as 11 read and ends as too
            // large with no pieces. An endless body does so at any limit, and SIZE_MAX is counted
            // as it is because adding one would wrap to zero.
            if (endless || bytes.size() > limit) {
                body.too_large = true;
                counter->fetch_add(limit == SIZE_MAX ? limit : limit + 1);
                // Swapping with an empty buffer lets the storage go before done runs.
                SecureBytes().swap(bytes);
            } else {
                counter->fetch_add(bytes.size());
                body.size = bytes.size();
                body.pieces.push_back(std::move(bytes));
            }
            done(std::move(body));
        };
        if (m_arrives.valid()) {
            m_system.start_reader([arrives = m_arrives, take = std::move(take)]() mutable {
                // Blocks this reader until the arrival is signalled. The system's destructor waits
                // for the thread, so the signal has to come before or during that wait.
                arrives.wait();
                take();
            });
        } else {
            take();
        }
    }

    // Refuses without taking or counting anything, so a read that follows still gets the whole
    // body.
    std::optional<BodyRead> read_now(std::size_t most) override {
        if (m_arrives.valid() || m_endless || m_bytes.size() > most) {
            return std::nullopt;
        }
        m_bytes_read->fetch_add(m_bytes.size());
        BodyRead body;
        body.size = m_bytes.size();
        body.pieces.push_back(std::move(m_bytes));
        return body;
    }

  private:
    HeadlessWindowSystem& m_system;
    SecureBytes m_bytes;
    bool m_endless;
    std::shared_future<void> m_arrives;
    std::shared_ptr<std::atomic<std::size_t>> m_bytes_read;
};

}  // namespace

HeadlessWindowSystem::HeadlessWindowSystem()
    : m_loop_thread(std::this_thread::get_id()),
      m_dropped(std::make_shared<std::atomic<std::size_t>>(0)),
      m_body_bytes_read(std::make_shared<std::atomic<std::size_t>>(0)) {}

// Joins the readers while the other members are still alive, since a callback on such a thread may
// still post a task or change a counter. The list is swapped out first, so the lock is not held
// during the wait.
HeadlessWindowSystem::~HeadlessWindowSystem() {
    std::vector<std::thread> readers;
    {
        std::lock_guard lock(m_readers_mutex);
        readers.swap(m_readers);
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
}

void HeadlessWindowSystem::start_reader(std::function<void()> read) {
    std::lock_guard lock(m_readers_mutex);
    m_readers.emplace_back(std::move(read));
}

std::size_t HeadlessWindowSystem::body_bytes_read() const {
    return m_body_bytes_read->load();
}

void HeadlessWindowSystem::register_scheme(const std::string& scheme, SchemeHandler handler) {
    // Registering a scheme again replaces its handler.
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

// Takes over as the loop thread whichever thread calls it, and returns once quit has been called.
int HeadlessWindowSystem::run(std::function<void()> on_ready) {
    {
        std::lock_guard lock(m_mutex);
        m_loop_thread = std::this_thread::get_id();
        // Goes to the front, so that it runs before tasks posted ahead of run.
        m_tasks.push_front(std::move(on_ready));
    }
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            // Quit is checked before the queue, so tasks still waiting are not run; they remain in
            // the count that queued gives.
            if (m_quit) {
                return m_exit_code;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Called without the lock, because tasks post further tasks and may quit, and both take
        // it.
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

// Takes the lock because run can change the loop thread while another thread asks.
bool HeadlessWindowSystem::on_main_thread() const {
    std::lock_guard lock(m_mutex);
    return std::this_thread::get_id() == m_loop_thread;
}

// May be called from any thread: everything that touches schemes or windows happens inside the
// posted task. Until the loop runs, the request just waits in the queue.
void HeadlessWindowSystem::send(PageRequest request, std::function<void(SchemeResponse)> on_answer,
                                std::function<void()> on_dropped) {
    auto shared = std::make_shared<PageRequest>(std::move(request));
    post([this, shared, on_answer = std::move(on_answer),
          on_dropped = std::move(on_dropped)]() mutable {
        auto scheme = m_schemes.find(shared->scheme);
        if (scheme == m_schemes.end()) {
            // A scheme without a handler counts as a drop too, though no responder was ever made.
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
        // Without bytes, an endless body or an awaited arrival, the handler sees a null body, as
        // for a request that has none.
        if (!shared->body.empty() || shared->body_too_large || shared->body_arrives.valid()) {
            incoming.body = std::make_unique<HeadlessRequestBody>(
                *this, std::move(shared->body), shared->body_too_large,
                std::move(shared->body_arrives), m_body_bytes_read);
        }
        incoming.window_label = shared->window_label;
        if (HeadlessWindow* w = window(shared->window_label)) {
            incoming.page_uri = w->page_uri();
        }
        // An address given with the request wins over the one of its window, so a request can
        // claim another page or come from no known window.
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

// Frees the window, so pointers to it from create_window or find_window end here. Closing the last
// one does not stop the loop; that takes quit.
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

// Counts both responders let go unanswered and requests whose scheme has no handler.
std::size_t HeadlessWindowSystem::dropped() const {
    return m_dropped->load();
}

}  // namespace qb::platform
