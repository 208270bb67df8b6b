// What the HTTP bridge is set up with: its time limits, the extra certificate authority of a
// test build, and the bounds of what it holds at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace qb::webhost {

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

}  // namespace qb::webhost
