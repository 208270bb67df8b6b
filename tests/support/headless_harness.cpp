/*
 * Builds an application over a headless window system, runs its loop on a second thread and turns
 * test calls into page requests. The constructor keeps a plain pointer to the window system, which
 * it hands over to the build, and later steps reach the loop through it. call() and send() shape
 * an "ipc" request, request() takes one as it is, and both paths end in send_request(), where a
 * promise becomes the answer.
 */
#include "tests/support/headless_harness.hpp"

#include <gtest/gtest.h>

#include <future>

namespace qb::testing {

std::string encode_command(std::string_view command) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : command) {
        // Through unsigned char, because a negative char is undefined for isalnum and would give a
        // wrong index into k_hex. "plugin:qbtest|report" becomes "plugin%3Aqbtest%7Creport": ':'
        // is 0x3A, so its halves pick '3' and 'A'.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += k_hex[b >> 4U];
            out += k_hex[b & 0x0FU];
        }
    }
    return out;
}

webhost::Context minimal_context() {
    webhost::Context context;
    context.package.product_name = "Quillbrook School";
    context.package.identifier = "com.tovin.quillbrook.school";
    context.package.version = webhost::SemanticVersion{2, 1, 1, {}, {}};
    webhost::WindowConfig window;
    window.label = "main";
    window.url = "index.html";
    window.title = "Quillbrook School";
    window.width = 1080;
    window.height = 700;
    context.windows.push_back(window);
    return context;
}

HeadlessHarness::HeadlessHarness(webhost::Builder& builder, webhost::Context context)
    : m_key(builder.invoke_key()) {
    auto built = builder.build(
        std::move(context), [this]() -> Result<std::unique_ptr<platform::WindowSystem>> {
            auto system = std::make_unique<platform::HeadlessWindowSystem>();
            m_system = system.get();
            return std::unique_ptr<platform::WindowSystem>(std::move(system));
        });
    if (!built) {
        ADD_FAILURE() << "the application did not build: " << built.error().message;
        return;
    }
    m_app = std::move(built).value();
    // Started only once m_app is set, because the new thread reads it at once.
    m_loop = std::thread([this] { m_app->run(); });
    // The loop runs its ready step (which creates the windows) before any posted task.
    on_main([] {});
}

HeadlessHarness::~HeadlessHarness() {
    if (m_system != nullptr) {
        m_system->quit(0);
    }
    if (m_loop.joinable()) {
        m_loop.join();
    }
}

// Must not be called from the loop thread, which would then wait for a task that only it can run.
// The wait also keeps what the lambda captures by reference alive while the task runs.
void HeadlessHarness::on_main(const std::function<void()>& task) {
    std::promise<void> done;
    auto finished = done.get_future();
    m_system->post([&] {
        task();
        done.set_value();
    });
    finished.wait();
}

namespace {

// Settled by the answer, or by the host letting go of the call without one: a dropped call is
// known to get no answer the moment it is dropped.
std::future<std::optional<Answer>> send_request(
    platform::HeadlessWindowSystem& system, platform::HeadlessWindowSystem::PageRequest request) {
    // Shared, because both callbacks below hold it and may run after the caller has given up
    // waiting. A promise can be set just once, so a request must end in one callback or the other.
    auto answer = std::make_shared<std::promise<std::optional<Answer>>>();
    auto future = answer->get_future();
    system.send(
        std::move(request),
        [answer](platform::SchemeResponse response) {
            Answer out;
            out.status = response.status;
            out.content_type = response.content_type;
            out.body.assign(reinterpret_cast<const char*>(response.body.data()),
                            response.body.size());
            out.headers = response.headers;
            answer->set_value(std::move(out));
        },
        [answer] { answer->set_value(std::nullopt); });
    return future;
}

}  // namespace

std::optional<Answer> HeadlessHarness::request(platform::HeadlessWindowSystem::PageRequest request,
                                               std::chrono::milliseconds wait) {
    auto future = send_request(*m_system, std::move(request));
    // A timeout gives the same empty result as a dropped call. It cancels nothing: a late answer
    // settles the shared promise unseen.
    if (future.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

std::optional<Answer> HeadlessHarness::call(const std::string& command, std::string body,
                                            const CallOptions& options,
                                            std::chrono::milliseconds wait) {
    auto future = send(command, std::move(body), options);
    if (future.wait_for(wait) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

std::future<std::optional<Answer>> HeadlessHarness::send(const std::string& command,
                                                         std::string body,
                                                         const CallOptions& options) {
    platform::HeadlessWindowSystem::PageRequest request;
    request.window_label = options.window_label;
    request.scheme = "ipc";
    request.path = options.raw_path.value_or("/" + encode_command(command));
    request.method = options.method;
    request.headers = {{"Content-Type", options.content_type},
                       {"Origin", "app://localhost"},
                       {"Qb-Invoke-Key", options.invoke_key.value_or(m_key)}};
    // An unset key sends the launch's own, a non-empty one goes out as given, and an empty one
    // sends no key header. The pop removes the last header, so the key must stay last in the list
    // above and the extra headers must be added after this step.
    if (options.invoke_key && options.invoke_key->empty()) {
        request.headers.pop_back();
    }
    request.headers.insert(request.headers.end(), options.extra_headers.begin(),
                           options.extra_headers.end());
    request.body.assign(reinterpret_cast<const std::byte*>(body.data()),
                        reinterpret_cast<const std::byte*>(body.data()) + body.size());
    request.page_uri = options.page_uri;
    request.body_arrives = options.body_arrives;
    return send_request(*m_system, std::move(request));
}

}  // namespace qb::testing
