/*
 * Builds the libcurl handle for a transfer and rewrites the transfer's request when an answer
 * redirects it. The handle borrows memory from the Transfer (body bytes, header list, error
 * buffer), so these must stay in place while it runs. After a successful retarget the old handle
 * no longer fits the request, and prepare_handle has to run again before the next hop. curl
 * follows no redirect by itself, which leaves every target to the scope check in resolve_location.
 */
#include "webhost/plugins/http_transfer.hpp"

#include "webhost/plugins/http_text.hpp"

namespace qb::webhost {
namespace {

constexpr long k_curl_buffer_size = 128L * 1024L;

Result<CheckedUrl> resolve_location(const std::string& base, const std::string& location,
                                    const CallScopes& scopes) {
    // Setting a second URL on the same handle makes curl resolve it against the first: base path
    // `/x/y` with location `z` gives `/x/z`. CURLU_PATH_AS_IS leaves the dots of a target like
    // `/a/../b` in place, so that check_url_in_scope sees and refuses them.
    curl::Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK
        || curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_PATH_AS_IS)
               != CURLUE_OK) {
        return fail("the redirect target is not a valid URL");
    }
    char* raw = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) {
        return fail("the redirect target is not a valid URL");
    }
    // Owns curl's string until the function returns, so `raw` is still readable in the check
    // below.
    curl::Text absolute(raw);
    return check_url_in_scope(raw, scopes);
}

}  // namespace

// `checked` has been moved from by the time redirects_left is set, so the count is read from the
// `request` member, which is declared, and therefore initialised, earlier.
Transfer::Transfer(std::uint64_t id, HttpRequest checked, CallScopes call_scopes,
                   const HttpSettings& settings, ReadAheadBudget& budget, PiecePool& pool)
    : rid(id),
      request(std::move(checked)),
      scopes(std::move(call_scopes)),
      redirects_left(request.max_redirections),
      body(settings.read_chunk, settings.buffer_limit, budget, pool) {}

Result<void> prepare_handle(Transfer& transfer, const TransferSetup& setup) {
    // Frees the handle of an earlier hop, which curl expects to have been taken out of its multi
    // handle by then.
    transfer.easy.reset(curl_easy_init());
    CURL* easy = transfer.easy.get();
    if (easy == nullptr) {
        return fail("the request could not be prepared");
    }
    const HttpSettings& settings = *setup.settings;
    const HttpRequest& request = transfer.request;
    bool ok = true;
    // Remembers any failure while the remaining options are still set; `ok` is examined once, at
    // the end.
    const auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, request.url.text.c_str()));
    // Belt and braces behind the scope check: nothing but https, no redirect by curl itself.
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    // No proxy from the environment either: the program reads no environment of its own.
    set(curl_easy_setopt(easy, CURLOPT_PROXY, ""));
    set(curl_easy_setopt(easy, CURLOPT_SHARE, setup.share));
    set(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""));
    set(curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!settings.extra_ca_pem.empty()) {
        // With CURL_BLOB_NOCOPY curl keeps a pointer to the PEM text, so the settings must outlive
        // the handle. The blob struct itself may go out of scope.
        curl_blob blob{const_cast<char*>(settings.extra_ca_pem.data()),
                       settings.extra_ca_pem.size(), CURL_BLOB_NOCOPY};
        set(curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob));
    }
    // The page's value wins over the setting. Both time limits belong to the handle, so a redirect
    // hop with its new handle starts them afresh.
    const auto connect_ms = request.connect_timeout_ms.value_or(
        static_cast<std::uint64_t>(settings.connect_timeout.count()));
    set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms)));
    set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(settings.total_timeout.count())));
    // Every encoding this libcurl can decode is asked for, and the page gets the decoded body.
    set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
    set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_curl_buffer_size));
    set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_text));
    set(curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, setup.on_header));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, setup.on_body));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));

    // POST, PUT and PATCH announce a length even without data, as zero; other methods do so only
    // when the page gave a body.
    const bool sends_body = request.method == "POST" || request.method == "PUT"
                            || request.method == "PATCH" || request.body.has_value();
    // CURLOPT_CUSTOMREQUEST changes only the word that is sent, not how curl behaves. HEAD
    // therefore needs CURLOPT_NOBODY, or curl would wait for a body that never comes.
    if (request.method == "GET") {
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    } else if (request.method == "HEAD") {
        set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
    } else {
        set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    }
    if (sends_body) {
        // curl does not copy POSTFIELDS, so the bytes must outlive the transfer: they belong to
        // the request or to this static. An empty vector may return a null pointer, which would
        // make curl ask a read callback for the body. The explicit size lets the body contain zero
        // bytes.
        static const char k_empty[] = "";
        const char* data = request.body && !request.body->empty()
                               ? reinterpret_cast<const char*>(request.body->data())
                               : k_empty;
        const auto size = static_cast<curl_off_t>(request.body ? request.body->size() : 0);
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, data));
    }

    curl_slist* list = nullptr;
    bool has_content_type = false;
    const auto append = [&list, &ok](const SecureString& line) {
        // curl copies the line. On failure it returns null and leaves the old list intact, so
        // `list` must not be overwritten with the result.
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            ok = false;
            return;
        }
        list = grown;
    };
    for (const auto& [name, value] : request.headers) {
        has_content_type = has_content_type || lower(name) == "content-type";
        SecureString line(name.data(), name.size());
        // A name followed by a bare colon would tell curl to leave the header out, hence the two
        // forms: "X-A: 1" for a value and "X-A;" for none.
        if (value.empty()) {
            line += ";";  // curl's way of sending a header with an empty value
        } else {
            line += ": ";
            line += value;
        }
        append(line);
    }
    // No "Expect: 100-continue" round trip, and no form content type that the page did not ask
    // for.
    append(SecureString("Expect:"));
    if (sends_body && !has_content_type) {
        append(SecureString("Content-Type:"));
    }
    // curl keeps only the pointer, so the transfer owns the list for as long as the handle needs
    // it. This comes before the `ok` test so that the list is also freed on failure.
    transfer.header_list.reset(list);
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list));
    if (!ok) {
        return fail("the request could not be prepared");
    }
    return {};
}

std::string describe_failure(const Transfer& transfer, CURLcode result) {
    std::string text = "error sending request: ";
    // curl does not fill the error buffer for every failure; the generic text for the code stands
    // in when it is empty.
    text += transfer.error_text[0] != '\0' ? transfer.error_text : curl_easy_strerror(result);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

Result<void> retarget(Transfer& transfer, const std::string& location) {
    // Must be above zero on entry, since the unsigned count would wrap. A hop is spent even if its
    // target is then refused.
    --transfer.redirects_left;
    QB_TRY_ASSIGN(CheckedUrl next,
                  resolve_location(transfer.request.url.text, location, transfer.scopes));
    HttpRequest& request = transfer.request;
    // Read before restart() below, while the head still belongs to the redirect's answer.
    const long status = transfer.head.head().status;
    // As browsers do: 303 turns into GET, and so does a POST answered with 301 or 302.
    if ((status == 303 && request.method != "HEAD")
        || ((status == 301 || status == 302) && request.method == "POST")) {
        // A POST answered with 302 goes on as a GET without body, while 307 and 308 repeat method
        // and body. The body has to go as well, because prepare_handle would otherwise set
        // POSTFIELDS and make curl send it. The old handle may still point at the freed bytes and
        // must not run again.
        request.method = "GET";
        request.body.reset();
        std::erase_if(request.headers,
                      [](const auto& header) { return lower(header.first) == "content-type"; });
    }
    request.url = std::move(next);
    transfer.head.restart();
    return {};
}

}  // namespace qb::webhost
