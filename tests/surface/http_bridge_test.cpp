// The HTTP bridge against a real HTTPS server on loopback, called as the page calls it through
// the headless pipeline with the program's own permission table built for that server.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "app/permission_table.hpp"
#include "tests/support/headless_harness.hpp"
#include "tests/surface/page_calls.hpp"
#include "tests/surface/test_server.hpp"
#include "webhost/plugins/http.hpp"

namespace qb {
namespace {

using testing::json_text;
using webhost::Json;

// 65,536 bytes. The fixture passes this as the bridge's piece limit and four times it, 262,144, as
// the buffer limit. A full answer is one byte longer than the limit, because the end flag follows
// the piece.
constexpr std::size_t k_read_chunk = 64 * 1024;
const std::string k_scope_refusal =
    json_text("the URL is not allowed by the scope of this command");
const std::string k_invalid_rid = json_text("the HTTP resource id is not valid");

// The parameter is an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char may hold.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The bytes that the loopback server's pattern routes send.
std::string pattern(std::size_t size) {
    // The values repeat every 251 bytes, which does not divide a power of two, so a lost or
    // swapped block shows up as wrong bytes. If one 65,536-byte piece went missing, the next byte
    // would be off by 65,536 % 251 = 25.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// The arguments are pasted into the JSON unescaped, so a URL with a backslash must arrive already
// escaped. `extra` lands after the last member and must therefore begin with a comma. It may name
// maxRedirections a second time: the redirect test does so and needs the later value to win over
// the 0.
std::string fetch_record(const std::string& method, const std::string& url,
                         const std::string& extra = "") {
    return R"({"clientConfig":{"method":")" + method + R"(","url":")" + url
           + R"(","headers":[],"maxRedirections":0)" + extra + "}}";
}

// One server serves the whole suite while each test gets a harness of its own. What the server
// remembers therefore outlives a test, which is why tests compare counts before and after, or mark
// their requests with a key or query of their own. The harness is a member of the test object, so
// it is gone before the server is deleted.
class HttpBridgeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_server = new testing::BridgeTestServer(); }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // server that is not there.
        ASSERT_TRUE(s_server->ok()) << "the test server did not start";
        webhost::HttpSettings settings;
        // The server's certificate is accepted only because its authority is handed over here. A
        // test that calls start() again with settings of its own has to set it again, unless it
        // wants the refusal.
        settings.extra_ca_pem = s_server->ca_pem();
        settings.read_chunk = k_read_chunk;
        settings.buffer_limit = 4 * k_read_chunk;
        start(settings);
    }

    void start(webhost::HttpSettings settings) {
        // The old harness is torn down before the next is built, so two never run side by side.
        // Request and body ids from before a restart belong to the old one and must not be carried
        // over.
        harness.reset();
        auto builder = webhost::Builder::create();
        ASSERT_TRUE(builder);
        builder->plugin(webhost::make_http_plugin(std::move(settings)));
        webhost::Context context = testing::minimal_context();
        // The table is built for this server's host including its port, which is chosen at run
        // time. That is what makes the same path on the next port fall outside the scope.
        context.permissions = app::make_permission_table(s_server->host());
        harness = std::make_unique<testing::HeadlessHarness>(*builder, std::move(context));
        ASSERT_TRUE(harness->ok());
    }

    testing::Answer call(const std::string& command, const std::string& body) {
        auto answer = harness->call(command, body);
        // A missing answer is recorded as a failure and replaced by an empty Answer, so the caller
        // can go on without dereferencing nothing.
        if (!answer) {
            ADD_FAILURE() << command << " got no answer";
            return {};
        }
        return *answer;
    }

    // The request id of a fetch that must be accepted.
    std::string fetch(const std::string& record) {
        // The answer's body is the id as JSON text. Callers keep it as a string and paste it
        // unquoted into the next record, without ever parsing it.
        const auto answer = call("plugin:http|fetch", record);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.body;
    }

    Json send(const std::string& rid) {
        const auto answer = call("plugin:http|fetch_send", R"({"rid":)" + rid + "}");
        EXPECT_EQ(answer.status, 200) << answer.body;
        // With exceptions switched off, text that is not JSON gives a discarded value instead of
        // throwing out of the test. The head carries a new id for the body, which is the one
        // read_all needs.
        return Json::parse(answer.body, nullptr, false);
    }

    // Reads a body to its end; the sizes of its pieces go to `pieces`.
    std::string read_all(const Json& head, std::vector<std::size_t>* pieces = nullptr) {
        std::string body;
        // Each answer is a piece followed by one flag byte. For the body "abc", a first answer of
        // four bytes, "abc" and 0, adds three bytes, and a later answer of the single byte 1 ends
        // the loop. A body without bytes gives just that last answer.
        for (;;) {
            const auto answer =
                call("plugin:http|fetch_read_body", R"({"rid":)" + head["rid"].dump() + "}");
            // The empty case has to be ruled out before back() is called, which is undefined on an
            // empty string. It is a failure in any case, since even the end of a body is told by
            // one byte.
            if (answer.status != 200 || answer.body.empty()) {
                ADD_FAILURE() << "read failed: " << answer.body;
                return body;
            }
            EXPECT_EQ(answer.content_type, "application/octet-stream");
            const char flag = answer.body.back();
            if (flag == 1) {
                EXPECT_EQ(answer.body.size(), 1U) << "the end flag comes alone";
                return body;
            }
            EXPECT_EQ(flag, 0);
            if (pieces != nullptr) {
                pieces->push_back(answer.body.size() - 1);
            }
            body.append(answer.body, 0, answer.body.size() - 1);
        }
    }

    // These control requests go through the bridge under test, so they must be within its scope,
    // and they work only while the bridge can still carry another request beside those that are
    // waiting.
    Json get_json(const std::string& path) {
        const Json head = send(fetch(fetch_record("GET", s_server->url(path))));
        return Json::parse(read_all(head), nullptr, false);
    }

    Json stats() { return get_json("/api/stats"); }

    // Until `count` requests wait at the server under `key` (they are sent from the bridge's
    // own thread, so they may still be on their way).
    void wait_until_held(const std::string& key, int count) {
        // The count must match exactly, so each caller needs a key that no other waiting request
        // uses. Giving up after 20 s records a failure but returns normally, and the calling test
        // goes on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (get_json("/api/held?key=" + key)["held"] != count) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the requests did not all reach the server";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    static testing::BridgeTestServer* s_server;
    std::unique_ptr<testing::HeadlessHarness> harness;
};

testing::BridgeTestServer* HttpBridgeTest::s_server = nullptr;

TEST_F(HttpBridgeTest, urls_outside_the_scope_are_refused_before_any_connection) {
    const std::string port = std::to_string(s_server->port());
    const std::string host = "localhost:" + port;
    // Each entry strays from an accepted URL in its own way: scheme, host, port, path, letter
    // case, a missing slash, dot segments plain and percent-encoded, an encoded slash, an empty
    // segment, user info, a backslash or a space. The four backslashes in the source are two in
    // the record and a single one once the JSON is parsed.
    const std::vector<std::string> refused = {
        "http://" + host + "/api/echo",
        "https://127.0.0.1:" + port + "/api/echo",
        "https://localhost:" + std::to_string(s_server->port() + 1) + "/api/echo",
        "https://" + host + "/outside",
        "https://" + host + "/uploads/a.png",
        "https://" + host + "/API/echo",
        "https://" + host + "/api",
        "https://" + host + "/api/../outside",
        "https://" + host + "/api/%2e%2e/outside",
        "https://" + host + "/api/a%2Fb",
        "https://" + host + "/api//echo",
        "https://user@" + host + "/api/echo",
        "https://user:secret@" + host + "/api/echo",
        "https://" + host + "@127.0.0.1:" + port + "/api/echo",
        "https://" + host + "\\\\@127.0.0.1:" + port + "/api/echo",
        "https://" + host + "/api/a b",
    };
    const Json before = stats();
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        const auto answer = call("plugin:http|fetch", fetch_record("GET", url));
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, k_scope_refusal);
    }
    const Json after = stats();
    // Equal sizes show that no refused URL became a request, and also require that asking for the
    // statistics adds nothing to the list. The TLS errors are compared as well because a
    // connection that fails in its handshake never gets as far as a request.
    EXPECT_EQ(after["requests"].size(), before["requests"].size()) << after["requests"].dump();
    EXPECT_EQ(after["tlsErrors"], before["tlsErrors"]);
}

TEST_F(HttpBridgeTest, a_request_arrives_with_its_method_headers_and_body) {
    const std::string url = s_server->url("/api/echo?x=1");
    // The record is spelled out because fetch_record always sends an empty header list. The method
    // is in lower case on purpose and must arrive as POST, and the byte list must arrive as the
    // text that the echo is compared with.
    const std::string record =
        R"({"clientConfig":{"method":"post","url":")" + url
        + R"(","headers":[)"
          R"(["Content-Type","application/json"],["X-Quillbrook-App-Id","school"],)"
          R"(["Authorization","Bearer t0ken"],["Host","evil.example"],["Cookie","a=b"]],)"
          R"("data":[123,34,97,34,58,49,125],"maxRedirections":0}})";
    const std::string rid = fetch(record);
    const Json head = send(rid);
    EXPECT_EQ(head["status"], 200);
    EXPECT_EQ(head["statusText"], "OK");
    EXPECT_EQ(head["url"], url);
    // The answer's body gets an id of its own, so the request id can expire while the body is
    // still being read.
    EXPECT_NE(head["rid"].dump(), rid);
    EXPECT_NE(std::find(head["headers"].begin(), head["headers"].end(),
                        Json::array({"content-type", "application/json"})),
              head["headers"].end());
    const Json echo = Json::parse(read_all(head));
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["query"], "?x=1");
    EXPECT_EQ(echo["body"], R"({"a":1})");
    EXPECT_EQ(echo["headers"]["x-quillbrook-app-id"], "school");
    EXPECT_EQ(echo["headers"]["authorization"], "Bearer t0ken");
    EXPECT_EQ(echo["headers"]["content-type"], "application/json");
    // The page's Host value is replaced by the real one, and its Cookie is dropped altogether,
    // while the headers it may set arrive unchanged.
    EXPECT_EQ(echo["headers"]["host"], s_server->host());
    EXPECT_FALSE(echo["headers"].contains("cookie"));
    EXPECT_FALSE(echo["headers"].contains("expect"));
    // The request id is used up by its answer.
    const auto again = call("plugin:http|fetch_send", R"({"rid":)" + rid + "}");
    EXPECT_EQ(again.body, k_invalid_rid);
}

TEST_F(HttpBridgeTest, a_long_body_is_read_in_bounded_pieces_up_to_the_end_flag) {
    // The size is no multiple of the piece limit: 45 full pieces hold 2,949,120 bytes and leave
    // 50,887 over, so the body cannot end on a full piece.
    constexpr std::size_t k_size = 3 * 1000 * 1000 + 7;
    const Json head = send(
        fetch(fetch_record("GET", s_server->url("/api/stream?bytes=" + std::to_string(k_size)))));
    std::vector<std::size_t> pieces;
    const std::string body = read_all(head, &pieces);
    ASSERT_EQ(body.size(), k_size);
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The cast matters where char is signed: the byte 200 would read as -56 and never equal
        // the expected number. FAIL leaves the test at the first difference, so a shifted body
        // gives one message and not millions.
        if (static_cast<unsigned char>(body[i]) != i % 251) {
            FAIL() << "byte " << i << " differs";
        }
    }
    // 3,000,007 / 65,536 rounds down to 45, and no piece may be larger than the limit, so at least
    // 46 are needed.
    EXPECT_GT(pieces.size(), k_size / k_read_chunk);
    for (const std::size_t piece : pieces) {
        EXPECT_GT(piece, 0U);
        EXPECT_LE(piece, k_read_chunk);
    }
    // read_all has already taken the end flag, which uses up the body's id. A further read is an
    // error and does not repeat the flag.
    const auto after_end =
        call("plugin:http|fetch_read_body", R"({"rid":)" + head["rid"].dump() + "}");
    EXPECT_EQ(after_end.body, k_invalid_rid);
}

TEST_F(HttpBridgeTest, cancelling_a_body_midway_ends_the_transfer) {
    const Json head = send(fetch(fetch_record("GET", s_server->url("/api/endless"))));
    const std::string rid = head["rid"].dump();
    for (int i = 0; i < 3; ++i) {
        const auto piece = call("plugin:http|fetch_read_body", R"({"rid":)" + rid + "}");
        ASSERT_EQ(piece.status, 200);
        // More than one byte means that the piece holds data besides its flag. The read has to
        // wait for bytes if none have arrived yet, and may not answer with an empty piece.
        ASSERT_GT(piece.body.size(), 1U);
        EXPECT_LE(piece.body.size(), k_read_chunk + 1);
        EXPECT_EQ(piece.body.back(), 0);
    }
    EXPECT_EQ(call("plugin:http|fetch_cancel_body", R"({"rid":)" + rid + "}").body, "null");
    EXPECT_EQ(call("plugin:http|fetch_read_body", R"({"rid":)" + rid + "}").body, k_invalid_rid);
    bool closed = false;
    // The server may notice the closed connection some time after the cancel was answered, so its
    // count is polled for up to 50 times 100 ms, about 5 s.
    for (int i = 0; i < 50 && !closed; ++i) {
        closed = stats()["endlessClosed"].get<int>() >= 1;
        if (!closed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(closed) << "the server still sends the body";
}

// What all open bodies hold together, as the bridge reports it, and the most it ever held.
struct ReadAheadGauge {
    // Both values are atomic because the bridge may report from a thread of its own while the test
    // reads them.
    std::atomic<std::size_t> now{0};
    std::atomic<std::size_t> peak{0};

    void heard(std::size_t bytes) {
        now = bytes;
        std::size_t seen = peak.load();
        // A failed exchange loads the current peak into `seen`, so the loop ends either when this
        // value is stored or when a higher one is found. With a peak of 100 and a report of 150,
        // another thread storing 200 first makes `seen` 200, and the peak stays there.
        while (bytes > seen && !peak.compare_exchange_weak(seen, bytes)) {
        }
    }
    // True once `holds` is true of what is held now, within 20 s.
    template <typename F>
    bool wait_until(F holds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!holds(now.load())) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
};

TEST_F(HttpBridgeTest, bodies_nobody_reads_stop_at_their_own_bound_and_together_at_the_budget) {
    // In numbers: a body stops at 262,144 bytes and all of them together at 1,048,576, so four
    // full bodies use up the budget.
    constexpr std::size_t k_body_limit = 4 * k_read_chunk;
    constexpr std::size_t k_budget = 4 * k_body_limit;
    // What curl hands over in one go, which a paused transfer keeps for later.
    constexpr std::size_t k_curl_piece = 128 * 1024;
    auto gauge = std::make_shared<ReadAheadGauge>();
    webhost::HttpSettings settings;
    settings.extra_ca_pem = s_server->ca_pem();
    settings.read_chunk = k_read_chunk;
    settings.buffer_limit = k_body_limit;
    settings.read_ahead_limit = k_budget;
    // The callback owns a share of the gauge. The harness is a fixture member and outlives this
    // test's locals, so a report made during its teardown would otherwise reach a gauge that is
    // already destroyed.
    settings.on_read_ahead = [gauge](std::size_t bytes) { gauge->heard(bytes); };
    start(settings);
    // A little longer than an unpaused transfer needs to run far past any of these bounds.
    const auto linger = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    const auto open_endless = [&] {
        return send(fetch(fetch_record("GET", s_server->url("/api/endless"))))["rid"].dump();
    };

    std::vector<std::string> bodies = {open_endless()};
    ASSERT_TRUE(gauge->wait_until([&](std::size_t held) { return held >= k_body_limit; }));
    linger();
    // A buffer counts as full only at or above its limit, so one that is a byte short still takes
    // in a whole piece from curl: 262,143 + 131,072 stays just within this bound.
    EXPECT_LE(gauge->peak.load(), k_body_limit + k_curl_piece);

    // Twelve such bodies would hold three times the budget.
    while (bodies.size() < 12) {
        bodies.push_back(open_endless());
    }
    ASSERT_TRUE(gauge->wait_until([&](std::size_t held) { return held >= k_budget; }));
    linger();
    // The margin is a single curl piece for all twelve bodies together, not one for each. Bodies
    // that find the budget spent must not each add a piece of their own.
    EXPECT_LE(gauge->peak.load(), k_budget + k_curl_piece);

    // A body that the page reads still reaches its end while the others hold the budget.
    constexpr std::size_t k_read_size = 700'000;
    // 700,000 bytes are more than twice what one body may buffer, so this transfer has to pause
    // and go on again while the budget is already spent. It gets through only if a waiting read
    // lets bytes in regardless of the budget, hence the margin of two curl pieces below.
    const Json sized = send(fetch(
        fetch_record("GET", s_server->url("/api/sized?bytes=" + std::to_string(k_read_size)))));
    // The strings are compared inside EXPECT_TRUE so that a failure does not print 700,000 bytes
    // twice.
    EXPECT_TRUE(read_all(sized) == pattern(k_read_size));
    EXPECT_LE(gauge->peak.load(), k_budget + 2 * k_curl_piece);

    // The first body held its full bound; once it goes, bodies that waited for the budget take
    // it up again.
    EXPECT_EQ(call("plugin:http|fetch_cancel_body", R"({"rid":)" + bodies.front() + "}").body,
              "null");
    // The cancelled id is no longer valid and has to leave the list before the loop below reads
    // from every body in it.
    bodies.erase(bodies.begin());
    EXPECT_TRUE(gauge->wait_until([&](std::size_t held) { return held >= k_budget; }))
        << "holding " << gauge->now.load();

    // Every body answers its read, whether it held bytes or waited with none.
    for (const std::string& rid : bodies) {
        const auto piece = call("plugin:http|fetch_read_body", R"({"rid":)" + rid + "}");
        ASSERT_EQ(piece.status, 200);
        EXPECT_GT(piece.body.size(), 1U);
        EXPECT_EQ(piece.body.back(), 0);
    }
    linger();
    EXPECT_LE(gauge->peak.load(), k_budget + 2 * k_curl_piece);

    for (const std::string& rid : bodies) {
        call("plugin:http|fetch_cancel_body", R"({"rid":)" + rid + "}");
    }
    // Cancelling must give back all that a body had buffered. Anything left over would shrink the
    // budget for later bodies for as long as the bridge runs.
    EXPECT_TRUE(gauge->wait_until([](std::size_t held) { return held == 0; }))
        << "holding " << gauge->now.load();
}

TEST_F(HttpBridgeTest, cancelling_a_pending_request_rejects_its_send) {
    const std::string rid = fetch(fetch_record("GET", s_server->url("/api/hold?key=cancelled")));
    // start_call hands back a future instead of waiting, which leaves this thread free to cancel
    // the request while its send is still open.
    auto sent = testing::start_call(*harness, "plugin:http|fetch_send", R"({"rid":)" + rid + "}");
    // The request has reached the server, which holds it: the send cannot have been answered.
    wait_until_held("cancelled", 1);
    // A wait of zero only asks whether the answer is there. It proves something only after the
    // wait above, once the server is known to hold the request.
    EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(call("plugin:http|fetch_cancel", R"({"rid":)" + rid + "}").body, "null");
    ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto answer = sent.get();
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, json_text("the request was cancelled"));
    // Cancelling ended the page's side only. This lets the server finish with the request it was
    // holding.
    get_json("/api/release?key=cancelled");
}

TEST_F(HttpBridgeTest, nothing_reaches_the_service_before_the_request_is_sent) {
    // Entries are compared whole, query included, so the marker in the query keeps this test's
    // writes apart from every other call to the echo route.
    const auto reached = [this](const std::string& path) {
        const Json seen = stats()["requests"];
        return std::count(seen.begin(), seen.end(), Json(path));
    };
    // A write that the page abandons before sending it never happens.
    const std::string cancelled = "/api/echo?write=cancelled";
    const std::string rid =
        fetch(fetch_record("POST", s_server->url(cancelled), R"(,"data":[49])"));
    // A request that went out too early would need a moment to be listed by the server. Without
    // the pause, the count of 0 could simply be read too soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(reached(cancelled), 0) << "the request went out at fetch";
    EXPECT_EQ(call("plugin:http|fetch_cancel", R"({"rid":)" + rid + "}").body, "null");
    EXPECT_EQ(call("plugin:http|fetch_send", R"({"rid":)" + rid + "}").body, k_invalid_rid);
    EXPECT_EQ(reached(cancelled), 0);

    // One that is sent goes out then, once.
    const std::string sent = "/api/echo?write=sent";
    const std::string later = fetch(fetch_record("POST", s_server->url(sent), R"(,"data":[49])"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(reached(sent), 0) << "the request went out at fetch";
    EXPECT_EQ(Json::parse(read_all(send(later)))["body"], "1");
    // Exactly one: a POST that was sent at fetch as well, or repeated by the bridge, would write
    // twice.
    EXPECT_EQ(reached(sent), 1);
}

TEST_F(HttpBridgeTest, request_headers_that_fetch_keeps_for_itself_never_reach_the_service) {
    // Each sent with a value of the page's own; none may arrive with it.
    const std::vector<std::string> forbidden = {
        "Accept-Charset",
        "Accept-Encoding",
        "Access-Control-Request-Headers",
        "Access-Control-Request-Method",
        "Connection",
        "Content-Length",
        "Cookie",
        "Cookie2",
        "Date",
        "DNT",
        "Expect",
        "Host",
        "Keep-Alive",
        "Origin",
        "Referer",
        "Set-Cookie",
        "TE",
        "Trailer",
        "Transfer-Encoding",
        "Upgrade",
        "Via",
        "Proxy-Authorization",
        "Proxy-Connection",
        "PROXY-X",
        "Sec-Fetch-Site",
        "Sec-CH-UA",
        "sec-x",
    };
    // Names that only look like the forbidden ones pass.
    const std::vector<std::string> allowed = {"X-Host",      "Secret",       "Proxyish",
                                              "X-Sec-Fetch", "Cookies-Seen", "Hosts"};
    // One marker value for all headers tells the page's own from those the bridge or curl adds.
    // Host, for example, does arrive, but must not carry this value.
    const std::string k_value = "from-the-page";
    std::string headers;
    for (const auto* names : {&forbidden, &allowed}) {
        for (const std::string& name : *names) {
            headers += (headers.empty() ? "" : ",") + Json::array({name, k_value}).dump();
        }
    }
    const std::string record = R"({"clientConfig":{"method":"POST","url":")"
                               + s_server->url("/api/echo?headers") + R"(","headers":[)" + headers
                               + R"(],"data":[49],"maxRedirections":0}})";
    const Json echo = Json::parse(read_all(send(fetch(record))));
    ASSERT_EQ(echo["body"], "1");
    const Json& arrived = echo["headers"];
    for (const std::string& name : forbidden) {
        // A header that did not arrive reads as an empty string, so both outcomes pass here:
        // dropped, or sent with a value that is not the page's.
        EXPECT_NE(arrived.value(lowered(name), ""), k_value) << name;
    }
    for (const std::string& name : allowed) {
        EXPECT_EQ(arrived.value(lowered(name), ""), k_value) << name;
    }
    // The names above are checked one at a time. Counting the marker over all arrived headers also
    // catches one that came through under an unexpected name: exactly the six allowed ones may
    // carry it.
    const auto page_values =
        std::count_if(arrived.begin(), arrived.end(), [&](const Json& v) { return v == k_value; });
    EXPECT_EQ(page_values, static_cast<std::ptrdiff_t>(allowed.size())) << arrived.dump();
}

TEST_F(HttpBridgeTest, a_compressed_answer_reaches_the_page_decoded) {
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    std::vector<std::string> codings = {"gzip", "deflate"};
    // Brotli and zstd are optional in a libcurl build, so they are expected only where the linked
    // library reports them. Gzip and deflate are required of every build that runs this test.
    if ((curl->features & CURL_VERSION_BROTLI) != 0) {
        codings.emplace_back("br");
    }
    if ((curl->features & CURL_VERSION_ZSTD) != 0) {
        codings.emplace_back("zstd");
    }
    const Json asked = get_json("/api/echo?encodings")["headers"];
    for (const std::string& coding : codings) {
        EXPECT_NE(asked.value("accept-encoding", "").find(coding), std::string::npos) << coding;
    }
    // Gives the value of the first header with that name, which must be written in lower case. An
    // absent header is nullopt and so differs from one that is present but empty.
    const auto header = [](const Json& head,
                           const std::string& name) -> std::optional<std::string> {
        for (const Json& pair : head["headers"]) {
            if (pair[0] == name) {
                return pair[1].get<std::string>();
            }
        }
        return std::nullopt;
    };
    // Asked for by the bridge, and sent regardless of the request (as some proxies do), small
    // and spread over many pieces.
    for (const std::string& coding : codings) {
        for (const std::string force : {"0", "1"}) {
            // The small body fits into one piece. The large one needs at least eleven, since ten
            // full pieces hold only 655,360 bytes, so decoding must carry its state from piece to
            // piece.
            for (const std::size_t size : {std::size_t{1000}, std::size_t{700'000}}) {
                SCOPED_TRACE(coding + " force=" + force + " bytes=" + std::to_string(size));
                const Json head = send(fetch(fetch_record(
                    "GET", s_server->url("/api/encoded?coding=" + coding + "&force=" + force
                                         + "&bytes=" + std::to_string(size)))));
                // Proves that the server really coded the answer. Without this check, a plain
                // answer would pass the body comparison without anything being decoded.
                EXPECT_EQ(header(head, "x-wire-encoding"), coding);
                // Both headers describe the coded bytes. If they were passed on with the decoded
                // body, the page could try to decode it again or expect the wrong number of bytes.
                EXPECT_EQ(header(head, "content-encoding"), std::nullopt);
                EXPECT_EQ(header(head, "content-length"), std::nullopt);
                EXPECT_TRUE(read_all(head) == pattern(size));
            }
        }
    }
    // An answer sent as it is keeps its length, which then matches the body.
    const Json plain =
        send(fetch(fetch_record("GET", s_server->url("/api/encoded?coding=identity&bytes=1000"))));
    EXPECT_EQ(header(plain, "x-wire-encoding"), "identity");
    EXPECT_EQ(header(plain, "content-length"), "1000");
    EXPECT_EQ(read_all(plain).size(), 1000U);
}

TEST_F(HttpBridgeTest, a_redirect_is_not_followed_when_the_page_asks_for_none) {
    const std::string url = s_server->url("/api/redirect?to=/api/echo");
    const Json head = send(fetch(fetch_record("GET", url)));
    EXPECT_EQ(head["status"], 302);
    // The head names the URL that answered, which is still the one asked for, because the redirect
    // itself is the answer here.
    EXPECT_EQ(head["url"], url);
    EXPECT_NE(std::find(head["headers"].begin(), head["headers"].end(),
                        Json::array({"location", "/api/echo"})),
              head["headers"].end());
    EXPECT_EQ(read_all(head), "");
    const Json seen = stats()["requests"];
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Json("/api/echo")), 0);
}

TEST_F(HttpBridgeTest, every_followed_redirect_hop_is_checked_against_the_scope) {
    const std::string port = std::to_string(s_server->port());
    // The appended maxRedirections overrides the 0 that fetch_record writes. After the hop, the
    // head must name the target's URL and no longer the first one.
    const Json followed = send(fetch(fetch_record(
        "GET", s_server->url("/api/redirect?to=/api/echo"), R"(,"maxRedirections":2)")));
    EXPECT_EQ(followed["status"], 200);
    EXPECT_EQ(followed["url"], s_server->url("/api/echo"));
    EXPECT_EQ(Json::parse(read_all(followed))["path"], "/api/echo");

    // The first and last entries are explicit std::string objects because all elements of the
    // braced list need the same type for the loop to deduce it.
    for (const std::string& target :
         {std::string("/outside"), "https://127.0.0.1:" + port + "/api/echo",
          "http://localhost:" + port + "/api/echo", std::string("/api/../outside")}) {
        SCOPED_TRACE(target);
        // The fetch is accepted, since its own URL is within the scope. The target becomes known
        // only from the server's answer, so the refusal can come no earlier than the send.
        const std::string rid = fetch(fetch_record(
            "GET", s_server->url("/api/redirect?to=" + target), R"(,"maxRedirections":3)"));
        const auto answer = call("plugin:http|fetch_send", R"({"rid":)" + rid + "}");
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, k_scope_refusal);
    }
    const Json seen = stats()["requests"];
    // The refusal must come before the hop is made. An error reported after the service had
    // already received the request would be too late.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Json("/outside")), 0);
}

TEST_F(HttpBridgeTest, answers_without_a_body_end_at_the_first_read) {
    const Json empty = send(fetch(fetch_record("GET", s_server->url("/api/no-content"))));
    EXPECT_EQ(empty["status"], 204);
    // The first read gives the end flag on its own, with no empty piece flagged 0 before it.
    EXPECT_EQ(call("plugin:http|fetch_read_body", R"({"rid":)" + empty["rid"].dump() + "}").body,
              std::string(1, '\x01'));
    const Json head_only = send(fetch(fetch_record("HEAD", s_server->url("/api/echo"))));
    EXPECT_EQ(head_only["status"], 200);
    EXPECT_EQ(read_all(head_only), "");
}

TEST_F(HttpBridgeTest, cookies_are_kept_for_later_requests_and_hidden_from_the_page) {
    const Json set = send(fetch(fetch_record("GET", s_server->url("/api/cookie/set?value=abc"))));
    // The page sees header names in lower case, so this one spelling is enough. The next request
    // shows that the cookie was stored all the same.
    for (const Json& header : set["headers"]) {
        EXPECT_NE(header[0], "set-cookie");
    }
    read_all(set);
    EXPECT_EQ(get_json("/api/cookie/get")["cookie"], "qb_session=abc");
}

TEST_F(HttpBridgeTest, many_requests_in_flight_leave_the_main_thread_free) {
    std::vector<std::future<testing::Answer>> sends;
    for (int i = 0; i < 24; ++i) {
        const std::string rid = fetch(fetch_record("GET", s_server->url("/api/hold?key=many")));
        sends.push_back(
            testing::start_call(*harness, "plugin:http|fetch_send", R"({"rid":)" + rid + "}"));
    }
    // Answered while every request still waits for the server.
    EXPECT_EQ(call("plugin:app|identifier", "{}").status, 200);
    for (auto& sent : sends) {
        EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    }
    // All 24 have to wait at the server at the same time. If the bridge queued some behind others,
    // the count would never be reached, because none is released before this.
    wait_until_held("many", 24);
    EXPECT_EQ(get_json("/api/release?key=many")["released"], 24);
    for (auto& sent : sends) {
        ASSERT_EQ(sent.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto answer = sent.get();
        EXPECT_EQ(answer.status, 200);
        read_all(Json::parse(answer.body));
    }
}

TEST_F(HttpBridgeTest, malformed_records_are_rejected_with_the_argument_text) {
    const std::string url = s_server->url("/api/echo");
    const auto config = [&url](const std::string& members) {
        return R"({"clientConfig":{"url":")" + url + R"(",)" + members + "}}";
    };
    const auto argument = [](const std::string& key, const std::string& why) {
        return json_text("invalid argument `" + key + "` of command `fetch`: " + why);
    };
    // Every row pins the full text. The URL "x" still gets the message about the missing method,
    // so the members are checked before the scope. 256 and -1 lie just outside the range of a
    // byte. In the raw string, \r\n is left to the JSON parser, so the bridge receives a real line
    // break, which would start a second header.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"[]", json_text("command plugin:http|fetch expects a JSON object of arguments")},
        {"{}", argument("clientConfig", "missing required key")},
        {R"({"clientConfig":5})", argument("clientConfig", "expected an object")},
        {R"({"clientConfig":{"url":"x"}})",
         argument("clientConfig.method", "missing required key")},
        {R"({"clientConfig":{"method":"GET"}})",
         argument("clientConfig.url", "missing required key")},
        {R"({"clientConfig":{"method":"GET","url":5}})",
         argument("clientConfig.url", "expected a string")},
        {config(R"("method":"GE T")"), argument("clientConfig.method", "expected an HTTP method")},
        {config(R"("method":"CONNECT")"), json_text("the method CONNECT is not allowed")},
        {config(R"("method":"GET","headers":"x")"),
         argument("clientConfig.headers", "expected a list of [name, value] pairs")},
        {config(R"("method":"GET","headers":[["a"]])"),
         argument("clientConfig.headers", "expected a list of [name, value] pairs")},
        {config(R"("method":"GET","headers":[["a b","c"]])"),
         argument("clientConfig.headers", "a header name is not valid")},
        {config(R"("method":"GET","headers":[["X-A","1\r\nX-Injected: 1"]])"),
         argument("clientConfig.headers", "a header value is not valid")},
        {config(R"("method":"POST","data":[256])"),
         argument("clientConfig.data", "expected a list of bytes")},
        {config(R"("method":"POST","data":[-1])"),
         argument("clientConfig.data", "expected a list of bytes")},
        {config(R"("method":"POST","data":"abc")"),
         argument("clientConfig.data", "expected a list of bytes")},
        {config(R"("method":"GET","data":[1])"), json_text("a GET request cannot have a body")},
        {config(R"("method":"GET","maxRedirections":-1)"),
         argument("clientConfig.maxRedirections", "expected a non-negative integer")},
        {config(R"("method":"GET","connectTimeout":"1s")"),
         argument("clientConfig.connectTimeout", "expected a non-negative integer")},
        {config(R"("method":"GET","proxy":{"all":"http://127.0.0.1:1"})"),
         json_text("the HTTP bridge does not use a proxy")},
        {config(R"("method":"GET","danger":{"acceptInvalidCerts":true})"),
         json_text("the HTTP bridge does not relax certificate checks")},
    };
    for (const auto& [record, expected] : rows) {
        SCOPED_TRACE(record);
        const auto answer = call("plugin:http|fetch", record);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, expected);
    }
    testing::CallOptions bytes;
    bytes.content_type = "application/octet-stream";
    // Goes to the harness directly because the fixture's call() takes no options. A body that is
    // not sent as JSON gets the same text as JSON of the wrong type.
    const auto raw = harness->call("plugin:http|fetch", "\x01\x02", bytes);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->body, json_text("command plugin:http|fetch expects a JSON object of arguments"));
    // Unset members may also be sent as null.
    const Json head =
        send(fetch(config(R"("method":"GET","proxy":null,"danger":null,"data":null)")));
    EXPECT_EQ(head["status"], 200);
    read_all(head);
}

TEST_F(HttpBridgeTest, a_request_past_its_time_limit_fails) {
    webhost::HttpSettings settings;
    settings.extra_ca_pem = s_server->ca_pem();
    // The server holds the request until it is released, which happens only after the check, so
    // nothing but this limit of 700 ms can end the send.
    settings.total_timeout = std::chrono::milliseconds(700);
    start(settings);
    const std::string rid = fetch(fetch_record("GET", s_server->url("/api/hold?key=late")));
    const auto answer = call("plugin:http|fetch_send", R"({"rid":)" + rid + "}");
    EXPECT_EQ(answer.status, 400);
    // The prefix starts with a quotation mark because the error is a JSON string. Only the
    // beginning and the words "timed out" are fixed, which leaves the rest of the message free to
    // vary.
    EXPECT_TRUE(answer.body.starts_with("\"error sending request: ")) << answer.body;
    EXPECT_NE(answer.body.find("timed out"), std::string::npos) << answer.body;
    get_json("/api/release?key=late");
}

TEST_F(HttpBridgeTest, a_server_certificate_from_an_unknown_authority_is_refused) {
    // Default settings lack the test authority. The fetch is still accepted, because checking the
    // scope needs no connection, and the certificate is first seen when the request is sent.
    start(webhost::HttpSettings{});
    const std::string rid = fetch(fetch_record("GET", s_server->url("/api/echo")));
    const auto answer = call("plugin:http|fetch_send", R"({"rid":)" + rid + "}");
    EXPECT_EQ(answer.status, 400);
    EXPECT_NE(answer.body.find("certificate"), std::string::npos) << answer.body;
}

}  // namespace
}  // namespace qb
