// The HTTP bridge behind the `http` plugin: the page's requests to the school service, made by
// libcurl on a thread of its own so that the main thread never waits for the network.
//
// Every request and every answer body is a resource with an id of its own. `fetch` checks the
// request and its URL scope and answers the request id; `fetch_send` answers the head of the
// answer with the id of its body; `fetch_read_body` answers the next piece of the body followed
// by an end flag byte (1 once the body has ended, with no piece). A body is buffered only up to
// a bound of its own and all bodies together up to one budget: past either the transfer is
// paused until the page reads on. Cookies live in one store in
// memory for the run of the program and are never written anywhere.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "webhost/call.hpp"

namespace qb::webhost {

class HttpEngine;

struct HttpSettings {
    std::chrono::milliseconds connect_timeout{15'000};
    // Long enough for the page's 90 s event streams; the page's own limits end requests sooner.
    std::chrono::milliseconds total_timeout{120'000};
    // A certificate authority (PEM) trusted on top of the system's, for builds that talk to a
    // test service. Empty in the shipped build.
    std::string extra_ca_pem;
    // Open requests and bodies at once; each reads ahead at most `buffer_limit` bytes of body
    // (and one more piece of curl's) while the page handles what it has.
    std::size_t max_resources = 256;
    // The most that one fetch_read_body answers: all that is buffered, up to this.
    std::size_t read_chunk = std::size_t{8} * 1024 * 1024;
    std::size_t buffer_limit = std::size_t{8} * 1024 * 1024;
    // What all open bodies read ahead together: eight bodies at their full read-ahead, more
    // than the page streams at once, so a fast reader never waits on it, while bodies that the
    // page leaves unread can no longer hold 256 times 8 MiB. Once it is spent, only a body
    // whose read waits with nothing buffered takes more (one piece of curl's), so that no body
    // waits forever on others that nobody reads.
    std::size_t read_ahead_limit = std::size_t{64} * 1024 * 1024;
    // When set, hears what all open bodies hold together on every change, on the bridge's
    // thread (for tests).
    std::function<void(std::size_t)> on_read_ahead;
};

class HttpBridge {
  public:
    // Fails when libcurl cannot start.
    static Result<std::unique_ptr<HttpBridge>> create(HttpSettings settings);
    ~HttpBridge();
    HttpBridge(const HttpBridge&) = delete;
    HttpBridge& operator=(const HttpBridge&) = delete;

    // Takes one `plugin:http|…` call; false for a command the bridge does not have. Never waits.
    bool handle(Call& call);

    // Requests and bodies currently open (for tests).
    std::size_t open_resources() const;

  private:
    explicit HttpBridge(std::unique_ptr<HttpEngine> engine);
    void fetch(Call& call);
    std::unique_ptr<HttpEngine> m_engine;
};

}  // namespace qb::webhost
