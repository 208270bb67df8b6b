// The process-wide async runtime for command tasks: an Asio io_context run by a small pool of
// worker threads, created on first use. Tasks are detached: nothing waits for them, and a task
// still running when the process exits is abandoned.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>
#include <functional>

namespace qb::webhost {

class AsyncRuntime {
  public:
    static AsyncRuntime& instance();

    asio::io_context& io() { return m_io; }
    asio::any_io_executor executor() { return m_io.get_executor(); }

    // Runs `task` on a worker thread.
    void spawn(std::function<void()> task);

    // Starts a coroutine on the workers, detached, on a strand of its own: the branches of an
    // awaited `a || b` complete on any worker otherwise, and one branch's completion cancelling
    // the other from a second thread races with it (the cancelled wait's channel may already be
    // gone).
    void spawn(asio::awaitable<void> task) {
        asio::co_spawn(asio::make_strand(m_io), std::move(task), asio::detached);
    }
    // A strand on the workers, for a coroutine that a module spawns itself.
    asio::any_io_executor strand() { return asio::make_strand(m_io); }

    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

  private:
    AsyncRuntime();
    ~AsyncRuntime() = default;

    asio::io_context m_io;
};

}  // namespace qb::webhost
