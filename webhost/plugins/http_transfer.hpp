// One request of the HTTP bridge and, once its head has arrived, its body: the page's checked
// request, the libcurl handle that carries it, the head being read, the body buffered so far
// and the page's calls that wait on it. Owned by the engine's thread.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "webhost/call.hpp"
#include "webhost/plugins/curl_handles.hpp"
#include "webhost/plugins/http_answer_head.hpp"
#include "webhost/plugins/http_body.hpp"
#include "webhost/plugins/http_request.hpp"
#include "webhost/plugins/http_settings.hpp"

namespace qb::webhost {

class HttpEngine;

struct Transfer {
    Transfer(std::uint64_t id, HttpRequest checked, CallScopes call_scopes,
             const HttpSettings& settings, ReadAheadBudget& budget, PiecePool& pool);

    HttpEngine* engine = nullptr;
    std::uint64_t rid = 0;  // the request's id until the head is delivered, then the body's
    HttpRequest request;
    CallScopes scopes;  // kept so that every redirect hop is checked again
    std::uint32_t redirects_left = 0;

    curl::Easy easy;
    curl::Slist header_list;
    bool started = false;  // by fetch_send; until then nothing has gone on the network
    bool in_multi = false;
    char error_text[CURL_ERROR_SIZE] = {};

    AnswerHeadReader head;
    bool head_done = false;  // the final head, and not one of a redirect that is followed
    bool head_delivered = false;
    std::optional<std::string> redirect_to;
    bool no_body = false;

    BodyBuffer body;
    bool paused = false;
    bool finished = false;
    std::optional<std::string> failure;

    std::shared_ptr<Call> waiting_send;
    std::shared_ptr<Call> waiting_read;
};

// What every transfer's handle shares: the settings, the cookie and connection share, and the
// engine's callbacks for the head's lines and the body's bytes (their user data is the transfer).
struct TransferSetup {
    const HttpSettings* settings = nullptr;
    CURLSH* share = nullptr;
    curl_write_callback on_header = nullptr;
    curl_write_callback on_body = nullptr;
};

// A new handle for the transfer's request as it now stands (also for each redirect hop).
Result<void> prepare_handle(Transfer& transfer, const TransferSetup& setup);

// "error sending request: …" with curl's own account of the failure.
std::string describe_failure(const Transfer& transfer, CURLcode result);

// Turns the request into the next hop of a redirect to `location`, which must pass the scope.
Result<void> retarget(Transfer& transfer, const std::string& location);

}  // namespace qb::webhost
