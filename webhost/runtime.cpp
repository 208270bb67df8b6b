#include "webhost/runtime.hpp"

#include <asio/executor_work_guard.hpp>
#include <asio/post.hpp>
#include <thread>

namespace qb::webhost {
namespace {

constexpr unsigned k_min_workers = 4;
constexpr unsigned k_max_workers = 8;

}  // namespace

AsyncRuntime::AsyncRuntime() {
    const unsigned hardware = std::thread::hardware_concurrency();
    const unsigned workers = std::clamp(hardware, k_min_workers, k_max_workers);
    for (unsigned i = 0; i < workers; ++i) {
        // Detached on purpose: the runtime lives until the process exits, and a task that is
        // still running then is abandoned rather than joined.
        std::thread([this] {
            auto guard = asio::make_work_guard(m_io);
            m_io.run();
        }).detach();
    }
}

AsyncRuntime& AsyncRuntime::instance() {
    // Never destroyed: worker threads may still be inside it while the process ends.
    static auto* runtime = new AsyncRuntime();
    return *runtime;
}

void AsyncRuntime::spawn(std::function<void()> task) {
    asio::post(m_io, std::move(task));
}

}  // namespace qb::webhost
