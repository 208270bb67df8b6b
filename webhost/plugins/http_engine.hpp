// The HTTP bridge's transfer engine: one thread that runs every transfer through one libcurl
// multi handle, with the resource table of open requests and bodies. The main thread only hands
// it jobs, so it never waits for the network, and no lock is held across any I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "webhost/call.hpp"
#include "webhost/plugins/curl_handles.hpp"
#include "webhost/plugins/http_request.hpp"
#include "webhost/plugins/http_resources.hpp"
#include "webhost/plugins/http_settings.hpp"
#include "webhost/plugins/http_transfer.hpp"

namespace qb::webhost {

class HttpEngine {
  public:
    explicit HttpEngine(HttpSettings settings);
    ~HttpEngine();
    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

    // Fails when libcurl cannot start.
    Result<void> start();
    std::size_t open_resources() const { return m_resources.open(); }

    // Any thread. Registers a checked request (nothing is sent yet) and answers its id; nothing
    // when every slot is taken.
    std::optional<std::uint64_t> admit(HttpRequest request, CallScopes scopes);

    // Any thread. The page's commands on a request or body id; each answers its call.
    enum class Command { Send, ReadBody, Cancel, CancelBody };
    void submit(Command command, std::uint64_t rid, std::shared_ptr<Call> call);

  private:
    void post(std::function<void()> job);
    void stop();
    void run();

    // Engine thread from here on.
    static size_t on_header(char* data, size_t size, size_t count, void* user);
    static size_t on_body(char* data, size_t size, size_t count, void* user);
    bool end_of_head(Transfer& transfer);
    void done(Transfer& transfer, CURLcode result);
    void start_transfer(Transfer& transfer);
    void follow_redirect(Transfer& transfer);
    void fail_request(Transfer& transfer, std::string why);
    void deliver_head(Transfer& transfer);
    void pump(Transfer& transfer);
    void pump_fresh();
    bool may_buffer(const Transfer& transfer) const;
    void resume(Transfer& transfer);
    void resume_paused();
    void detach(Transfer& transfer);
    void destroy(Transfer& transfer);

    void send(std::uint64_t rid, std::shared_ptr<Call> call);
    void read_body(std::uint64_t rid, std::shared_ptr<Call> call);
    void cancel(std::uint64_t rid, const std::shared_ptr<Call>& call);
    void cancel_body(std::uint64_t rid, const std::shared_ptr<Call>& call);

    HttpSettings m_settings;
    curl::Multi m_multi;
    curl::Share m_share;
    TransferSetup m_setup;
    ReadAheadBudget m_budget;  // before the bodies that count against it
    // Shared with the answers that still carry its pieces to the page.
    std::shared_ptr<PiecePool> m_pool;
    bool m_budget_paused = false;  // some transfer waits for the budget, not for its own read
    ResourceTable<Transfer> m_resources;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::vector<std::uint64_t> m_fresh;  // bodies that got bytes in this round of curl's work
};

}  // namespace qb::webhost
