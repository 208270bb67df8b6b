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

#include <cstddef>
#include <memory>

#include "base/result.hpp"
#include "webhost/call.hpp"
#include "webhost/permissions.hpp"
#include "webhost/plugins/http_settings.hpp"

namespace qb::webhost {

class HttpEngine;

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

// Permissions `allow-<command>` / `deny-<command>` for its five commands; the default set allows
// them all.
PermissionManifest http_permission_manifest();

}  // namespace qb::webhost
