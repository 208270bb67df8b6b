// Calls as the page makes them, for tests that need more than one call in flight: each call is
// sent at once and its answer arrives in a future.
#pragma once

#include <future>
#include <string>

#include "tests/support/headless_harness.hpp"

namespace qb::testing {

inline std::future<Answer> start_call(HeadlessHarness& harness, const std::string& command,
                                      const std::string& body = "{}",
                                      const std::string& window = "main") {
    platform::HeadlessWindowSystem::PageRequest request;
    request.window_label = window;
    request.scheme = "ipc";
    request.path = "/" + encode_command(command);
    request.headers = {{"Content-Type", "application/json"},
                       {"Origin", "app://localhost"},
                       {"Qb-Invoke-Key", harness.invoke_key()}};
    request.body.assign(as_bytes(body).begin(), as_bytes(body).end());
    auto answer = std::make_shared<std::promise<Answer>>();
    auto future = answer->get_future();
    harness.system().send(std::move(request), [answer](platform::SchemeResponse response) {
        Answer out;
        out.status = response.status;
        out.content_type = response.content_type;
        out.body.assign(reinterpret_cast<const char*>(response.body.data()), response.body.size());
        out.headers = response.headers;
        answer->set_value(std::move(out));
    });
    return future;
}

// The JSON text of a string, as a rejection carries it.
inline std::string json_text(const std::string& text) {
    return webhost::Json(text).dump();
}

}  // namespace qb::testing
