#include "webhost/plugins/http_bridge.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "webhost/args.hpp"
#include "webhost/plugins/curl_handles.hpp"
#include "webhost/plugins/http_request.hpp"

namespace qb::webhost {
namespace {

constexpr long k_curl_buffer_size = 128L * 1024L;
constexpr std::string_view k_invalid_rid = "the HTTP resource id is not valid";

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty()
           && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'
               || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether curl decodes the body: any content coding other than identity (one it cannot decode
// fails the transfer).
bool is_encoded(const std::vector<std::pair<std::string, std::string>>& headers) {
    for (const auto& [name, value] : headers) {
        if (name != "content-encoding") {
            continue;
        }
        std::string_view rest = value;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string_view coding = trim(rest.substr(0, comma));
            if (!coding.empty() && lower(coding) != "identity") {
                return true;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and, once its head has arrived, its body. Owned by the engine's thread.
struct Transfer {
    HttpBridge::Engine* engine = nullptr;
    std::uint64_t rid = 0;  // the request's id until the head is delivered, then the body's
    HttpRequest request;
    CallScopes scopes;  // kept so that every redirect hop is checked again
    std::uint32_t redirects_left = 0;

    curl::Easy easy;
    curl::Slist header_list;
    bool started = false;  // by fetch_send; until then nothing has gone on the network
    bool in_multi = false;
    char error_text[CURL_ERROR_SIZE] = {};

    // The head being read; interim (1xx) heads are dropped.
    long status = 0;
    std::string status_text;
    std::vector<std::pair<std::string, std::string>> headers;
    bool head_done = false;
    bool head_delivered = false;
    std::optional<std::string> redirect_to;
    bool no_body = false;

    SecureBytes buffer;
    std::size_t offset = 0;
    bool paused = false;
    bool finished = false;
    std::optional<std::string> failure;

    std::shared_ptr<Call> waiting_send;
    std::shared_ptr<Call> waiting_read;

    std::size_t buffered() const { return buffer.size() - offset; }
};

void reject_and_clear(std::shared_ptr<Call>& call, std::string_view message) {
    if (call) {
        call->reject_text(message);
        call.reset();
    }
}

}  // namespace

class HttpBridge::Engine {
  public:
    explicit Engine(HttpSettings settings) : m_settings(std::move(settings)) {}
    ~Engine() { stop(); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Result<void> start() {
        if (!curl::global_init()) {
            return fail("libcurl could not start");
        }
        m_multi.reset(curl_multi_init());
        m_share.reset(curl_share_init());
        if (!m_multi || !m_share) {
            return fail("libcurl could not start");
        }
        // One engine thread uses these, so the share needs no locks.
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        m_thread = std::thread([this] { run(); });
        return {};
    }

    void stop() {
        if (!m_thread.joinable()) {
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi.get());
        m_thread.join();
    }

    std::size_t open_resources() const { return m_live.load(); }

    // Main thread.
    bool handle(Call& call) {
        const std::string_view command = call.command();
        if (command == "fetch") {
            fetch(call);
            return true;
        }
        using Job = void (Engine::*)(std::uint64_t, std::shared_ptr<Call>);
        Job job = nullptr;
        if (command == "fetch_send") {
            job = &Engine::send;
        } else if (command == "fetch_read_body") {
            job = &Engine::read_body;
        } else if (command == "fetch_cancel") {
            job = &Engine::cancel;
        } else if (command == "fetch_cancel_body") {
            job = &Engine::cancel_body;
        } else {
            return false;
        }
        auto args = call.args();
        if (!args) {
            call.reject_text(args.error().message);
            return true;
        }
        auto rid = arg_u64(**args, command, "rid");
        if (!rid) {
            call.reject_text(rid.error().message);
            return true;
        }
        auto shared = std::make_shared<Call>(std::move(call));
        post([this, job, id = *rid, shared]() mutable { (this->*job)(id, std::move(shared)); });
        return true;
    }

  private:
    // ---- main thread -------------------------------------------------------------------------

    void fetch(Call& call) {
        if (call.payload_kind() != PayloadKind::JsonObject) {
            call.reject_text("command " + call.name() + " expects a JSON object of arguments");
            return;
        }
        auto request = parse_fetch_request(call.payload(), call.scopes());
        call.wipe_payload();
        if (!request) {
            call.reject_text(request.error().message);
            return;
        }
        if (m_live.fetch_add(1) >= m_settings.max_resources) {
            m_live.fetch_sub(1);
            call.reject_text("too many HTTP requests are open");
            return;
        }
        const std::uint64_t rid = m_next_rid.fetch_add(1);
        auto transfer = std::make_shared<Transfer>();
        transfer->rid = rid;
        transfer->request = std::move(request).value();
        transfer->scopes = call.scopes();
        transfer->redirects_left = transfer->request.max_redirections;
        // Only registered: nothing goes on the network before fetch_send.
        post([this, transfer] { admit(transfer); });
        call.resolve(Json(rid));
    }

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
        }
        curl_multi_wakeup(m_multi.get());
    }

    // ---- engine thread -----------------------------------------------------------------------

    void run() {
        for (;;) {
            std::vector<std::function<void()>> jobs;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping) {
                    break;
                }
                jobs.swap(m_jobs);
            }
            for (auto& job : jobs) {
                job();
            }
            int running = 0;
            curl_multi_perform(m_multi.get(), &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
                if (message->msg != CURLMSG_DONE) {
                    continue;
                }
                Transfer* transfer = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
                const CURLcode result = message->data.result;
                if (transfer != nullptr) {
                    done(*transfer, result);
                }
            }
            curl_multi_poll(m_multi.get(), nullptr, 0, 1000, nullptr);
        }
        for (auto& [rid, transfer] : m_transfers) {
            reject_and_clear(transfer->waiting_send, "the HTTP bridge has stopped");
            reject_and_clear(transfer->waiting_read, "the HTTP bridge has stopped");
            detach(*transfer);
        }
        m_transfers.clear();
        std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }

    Transfer* find(std::uint64_t rid) {
        const auto found = m_transfers.find(rid);
        return found == m_transfers.end() ? nullptr : found->second.get();
    }

    void detach(Transfer& transfer) {
        if (transfer.in_multi) {
            curl_multi_remove_handle(m_multi.get(), transfer.easy.get());
            transfer.in_multi = false;
        }
    }

    void destroy(Transfer& transfer) {
        detach(transfer);
        m_transfers.erase(transfer.rid);
        m_live.fetch_sub(1);
    }

    void admit(const std::shared_ptr<Transfer>& shared) {
        auto owned = std::make_unique<Transfer>(std::move(*shared));
        owned->engine = this;
        m_transfers[owned->rid] = std::move(owned);
    }

    Result<void> configure(Transfer& transfer) {
        transfer.easy.reset(curl_easy_init());
        CURL* easy = transfer.easy.get();
        if (easy == nullptr) {
            return fail("the request could not be prepared");
        }
        const HttpRequest& request = transfer.request;
        bool ok = true;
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
        set(curl_easy_setopt(easy, CURLOPT_SHARE, m_share.get()));
        set(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""));
        set(curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
        if (!m_settings.extra_ca_pem.empty()) {
            curl_blob blob{m_settings.extra_ca_pem.data(), m_settings.extra_ca_pem.size(),
                           CURL_BLOB_NOCOPY};
            set(curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob));
        }
        const auto connect_ms = request.connect_timeout_ms.value_or(
            static_cast<std::uint64_t>(m_settings.connect_timeout.count()));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_ms)));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(m_settings.total_timeout.count())));
        // Every encoding this libcurl can decode is asked for, and the page gets the decoded body.
        set(curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""));
        set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, k_curl_buffer_size));
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_text));
        set(curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
        set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Engine::on_header));
        set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Engine::on_body));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));

        const bool sends_body = request.method == "POST" || request.method == "PUT"
                                || request.method == "PATCH" || request.body.has_value();
        if (request.method == "GET") {
            set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        } else if (request.method == "HEAD") {
            set(curl_easy_setopt(easy, CURLOPT_NOBODY, 1L));
        } else {
            set(curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str()));
        }
        if (sends_body) {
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
        transfer.header_list.reset(list);
        set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list));
        if (!ok) {
            return fail("the request could not be prepared");
        }
        if (curl_multi_add_handle(m_multi.get(), easy) != CURLM_OK) {
            return fail("the request could not be started");
        }
        transfer.in_multi = true;
        return {};
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const size_t total = size * count;
        if (transfer.head_done) {
            return total;  // trailers
        }
        const std::string_view raw(data, total);
        const std::string_view line = trim(raw);
        if (raw.starts_with("HTTP/")) {
            transfer.headers.clear();
            transfer.status = 0;
            transfer.status_text.clear();
            const auto space = line.find(' ');
            if (space != std::string_view::npos) {
                const std::string_view rest = line.substr(space + 1);
                const auto end = rest.find(' ');
                const std::string_view code = rest.substr(0, end);
                std::from_chars(code.data(), code.data() + code.size(), transfer.status);
                if (end != std::string_view::npos) {
                    transfer.status_text = std::string(trim(rest.substr(end + 1)));
                }
            }
            return total;
        }
        if (line.empty()) {
            if (!end_of_head(transfer)) {
                return 0;
            }
            if (transfer.head_done) {
                transfer.engine->deliver_head(transfer);
            }
            return total;
        }
        if ((raw.front() == ' ' || raw.front() == '\t') && !transfer.headers.empty()) {
            transfer.headers.back().second += " ";
            transfer.headers.back().second += std::string(line);
            return total;
        }
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            transfer.headers.emplace_back(lower(line.substr(0, colon)),
                                          std::string(trim(line.substr(colon + 1))));
        }
        return total;
    }

    // False stops the transfer: a redirect that will be followed needs no body.
    static bool end_of_head(Transfer& transfer) {
        const long status = transfer.status;
        if (status >= 100 && status < 200 && status != 101) {
            transfer.headers.clear();
            return true;
        }
        if (is_redirect(status) && transfer.redirects_left > 0) {
            for (const auto& [name, value] : transfer.headers) {
                if (name == "location") {
                    transfer.redirect_to = value;
                    return false;
                }
            }
        }
        transfer.head_done = true;
        transfer.no_body = status_has_no_body(status) || transfer.request.method == "HEAD";
        return true;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const size_t total = size * count;
        if (!transfer.head_done || transfer.no_body) {
            return total;
        }
        Engine* engine = transfer.engine;
        if (transfer.buffered() >= engine->m_settings.buffer_limit) {
            transfer.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        const auto* bytes = reinterpret_cast<const std::byte*>(data);
        transfer.buffer.insert(transfer.buffer.end(), bytes, bytes + total);
        engine->pump(transfer);
        return total;
    }

    void done(Transfer& transfer, CURLcode result) {
        detach(transfer);
        if (transfer.redirect_to) {
            follow_redirect(transfer);
            return;
        }
        transfer.finished = true;
        if (result != CURLE_OK) {
            transfer.failure = describe(transfer, result);
        } else if (!transfer.head_done) {
            transfer.failure = "the answer ended before its head";
        }
        transfer.easy.reset();
        transfer.header_list.reset();
        if (transfer.head_done) {
            deliver_head(transfer);
            pump(transfer);
            return;
        }
        if (transfer.waiting_send) {
            transfer.waiting_send->reject_text(*transfer.failure);
            transfer.waiting_send.reset();
            destroy(transfer);
        }
    }

    static std::string describe(const Transfer& transfer, CURLcode result) {
        std::string text = "error sending request: ";
        text += transfer.error_text[0] != '\0' ? transfer.error_text : curl_easy_strerror(result);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        return text;
    }

    void follow_redirect(Transfer& transfer) {
        const std::string location = *transfer.redirect_to;
        transfer.redirect_to.reset();
        --transfer.redirects_left;
        auto next = resolve_location(transfer.request.url.text, location, transfer.scopes);
        if (!next) {
            transfer.finished = true;
            transfer.failure = next.error().message;
            transfer.easy.reset();
            if (transfer.waiting_send) {
                transfer.waiting_send->reject_text(*transfer.failure);
                transfer.waiting_send.reset();
                destroy(transfer);
            }
            return;
        }
        HttpRequest& request = transfer.request;
        const long status = transfer.status;
        // As browsers do: 303 turns into GET, and so does a POST answered with 301 or 302.
        if ((status == 303 && request.method != "HEAD")
            || ((status == 301 || status == 302) && request.method == "POST")) {
            request.method = "GET";
            request.body.reset();
            std::erase_if(request.headers,
                          [](const auto& header) { return lower(header.first) == "content-type"; });
        }
        request.url = std::move(next).value();
        transfer.status = 0;
        transfer.status_text.clear();
        transfer.headers.clear();
        if (auto started = configure(transfer); !started) {
            transfer.finished = true;
            transfer.failure = started.error().message;
            if (transfer.waiting_send) {
                transfer.waiting_send->reject_text(*transfer.failure);
                transfer.waiting_send.reset();
                destroy(transfer);
            }
        }
    }

    static Result<CheckedUrl> resolve_location(const std::string& base, const std::string& location,
                                               const CallScopes& scopes) {
        curl::Url url(curl_url());
        if (!url
            || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK
            || curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_PATH_AS_IS)
                   != CURLUE_OK) {
            return fail("the redirect target is not a valid URL");
        }
        char* raw = nullptr;
        if (curl_url_get(url.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK) {
            return fail("the redirect target is not a valid URL");
        }
        curl::Text absolute(raw);
        return check_url_in_scope(raw, scopes);
    }

    // Answers a waiting fetch_send once the head is there, and turns the request into its body.
    void deliver_head(Transfer& transfer) {
        if (!transfer.head_done || transfer.head_delivered || !transfer.waiting_send) {
            return;
        }
        const std::uint64_t body_rid = m_next_rid.fetch_add(1);
        OrderedJson headers = OrderedJson::array();
        const bool decoded = is_encoded(transfer.headers);
        for (const auto& [name, value] : transfer.headers) {
            // As fetch does, the page never sees the cookies that the bridge keeps for it.
            if (name == "set-cookie" || name == "set-cookie2") {
                continue;
            }
            // The page reads the decoded body: these two describe the bytes on the wire.
            if (decoded && (name == "content-encoding" || name == "content-length")) {
                continue;
            }
            headers.push_back(OrderedJson::array({name, value}));
        }
        OrderedJson head;
        head["status"] = transfer.status;
        head["statusText"] = transfer.status_text;
        head["url"] = transfer.request.url.text;
        head["headers"] = std::move(headers);
        head["rid"] = body_rid;
        auto owned = std::move(m_transfers[transfer.rid]);
        m_transfers.erase(transfer.rid);
        transfer.rid = body_rid;
        transfer.head_delivered = true;
        m_transfers[body_rid] = std::move(owned);
        transfer.waiting_send->resolve(head);
        transfer.waiting_send.reset();
    }

    // Answers a waiting read when there is something to answer.
    void pump(Transfer& transfer) {
        if (!transfer.head_delivered || !transfer.waiting_read) {
            return;
        }
        if (transfer.buffered() > 0 && !transfer.no_body) {
            const std::size_t take = std::min(transfer.buffered(), m_settings.read_chunk);
            SecureBytes piece(take + 1);
            std::copy_n(transfer.buffer.begin() + static_cast<std::ptrdiff_t>(transfer.offset),
                        take, piece.begin());
            piece[take] = std::byte{0};
            transfer.offset += take;
            if (transfer.offset == transfer.buffer.size()) {
                transfer.buffer.clear();
                transfer.offset = 0;
            } else if (transfer.offset >= m_settings.buffer_limit) {
                transfer.buffer.erase(
                    transfer.buffer.begin(),
                    transfer.buffer.begin() + static_cast<std::ptrdiff_t>(transfer.offset));
                transfer.offset = 0;
            }
            transfer.waiting_read->resolve_bytes(std::move(piece));
            transfer.waiting_read.reset();
            return;
        }
        if (transfer.no_body || (transfer.finished && !transfer.failure)) {
            transfer.waiting_read->resolve_bytes(SecureBytes{std::byte{1}});
            transfer.waiting_read.reset();
            destroy(transfer);
            return;
        }
        if (transfer.finished) {
            transfer.waiting_read->reject_text(*transfer.failure);
            transfer.waiting_read.reset();
            destroy(transfer);
        }
    }

    void send(std::uint64_t rid, std::shared_ptr<Call> call) {
        Transfer* transfer = find(rid);
        if (transfer == nullptr || transfer->head_delivered) {
            call->reject_text(k_invalid_rid);
            return;
        }
        if (transfer->waiting_send) {
            call->reject_text("the request is already being sent");
            return;
        }
        transfer->waiting_send = std::move(call);
        if (!transfer->started) {
            transfer->started = true;
            if (auto started = configure(*transfer); !started) {
                transfer->finished = true;
                transfer->failure = started.error().message;
            }
        }
        if (transfer->head_done) {
            deliver_head(*transfer);
            pump(*transfer);
        } else if (transfer->finished) {
            transfer->waiting_send->reject_text(transfer->failure.value_or(k_invalid_rid.data()));
            transfer->waiting_send.reset();
            destroy(*transfer);
        }
    }

    void read_body(std::uint64_t rid, std::shared_ptr<Call> call) {
        Transfer* transfer = find(rid);
        if (transfer == nullptr || !transfer->head_delivered) {
            call->reject_text(k_invalid_rid);
            return;
        }
        if (transfer->waiting_read) {
            call->reject_text("a read of this body is already waiting");
            return;
        }
        transfer->waiting_read = std::move(call);
        pump(*transfer);
        // Unpausing may run the body callback at once, so it comes last.
        if (find(rid) == transfer && transfer->paused
            && transfer->buffered() < m_settings.buffer_limit && transfer->in_multi) {
            transfer->paused = false;
            curl_easy_pause(transfer->easy.get(), CURLPAUSE_CONT);
        }
    }

    void cancel(std::uint64_t rid, std::shared_ptr<Call> call) {
        Transfer* transfer = find(rid);
        if (transfer != nullptr && !transfer->head_delivered) {
            reject_and_clear(transfer->waiting_send, "the request was cancelled");
            destroy(*transfer);
        }
        call->resolve(Json(nullptr));
    }

    void cancel_body(std::uint64_t rid, std::shared_ptr<Call> call) {
        Transfer* transfer = find(rid);
        if (transfer != nullptr && transfer->head_delivered) {
            reject_and_clear(transfer->waiting_read, "the body was cancelled");
            destroy(*transfer);
        }
        call->resolve(Json(nullptr));
    }

    HttpSettings m_settings;
    curl::Multi m_multi;
    curl::Share m_share;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::map<std::uint64_t, std::unique_ptr<Transfer>> m_transfers;
    std::atomic<std::uint64_t> m_next_rid{1};
    std::atomic<std::size_t> m_live{0};
};

HttpBridge::HttpBridge(std::unique_ptr<Engine> engine) : m_engine(std::move(engine)) {}

HttpBridge::~HttpBridge() = default;

Result<std::unique_ptr<HttpBridge>> HttpBridge::create(HttpSettings settings) {
    auto engine = std::make_unique<Engine>(std::move(settings));
    QB_TRY(engine->start());
    return std::unique_ptr<HttpBridge>(new HttpBridge(std::move(engine)));
}

bool HttpBridge::handle(Call& call) {
    return m_engine->handle(call);
}

std::size_t HttpBridge::open_resources() const {
    return m_engine->open_resources();
}

}  // namespace qb::webhost
