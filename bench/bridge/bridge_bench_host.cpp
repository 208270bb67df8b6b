// The bridge benchmark's program: the program's own context and pages in a real WebKitGTK
// window, with the HTTP bridge pointed at the loopback HTTPS server of the bridge tests. Beside
// them, in the same web context, a floor scheme written directly on WebKitGTK (none of our
// scheme layer): an echo, and bodies that it fetches with libcurl from the same server over the
// same TLS and streams into WebKit as one answer each. The page script times, in interleaved
// rounds, `plugin:app|identifier` against the floor's echo, and a 20 MiB and a 1 MiB body read
// through `fetch_read_body` against the floor's answer of the same body; before the window
// opens, the program times libcurl on its own fetching the 20 MiB body from the same server,
// the share of the time that the network takes. It prints "RESULT <json>" and ends.
//
//   bridge_bench_host --data-dir DIR
#include <curl/curl.h>
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "app/context.hpp"
#include "app/permission_table.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "tests/support/watchdog.hpp"
#include "tests/surface/test_server.hpp"
#include "webhost/application.hpp"
#include "webhost/builder.hpp"
#include "webhost/plugins/http.hpp"

namespace {

using qb::webhost::Json;

// 20 × 1,048,576 = 20,971,520 bytes. The same constant makes the URL that the bridge and plain
// libcurl fetch and the length that the floor announces, so the three routes carry equal bodies.
constexpr std::size_t k_body_bytes = std::size_t{20} * 1024 * 1024;
constexpr std::size_t k_small_body_bytes = std::size_t{1} * 1024 * 1024;
// Counts the runs that are kept; time_curl makes one more before them, so 5 here means six
// transfers.
constexpr int k_curl_runs = 5;
// The page script spells this name out in its own URLs, and main adds it to the page's policy, so
// a new name has to go into the script as well.
constexpr const char* k_floor_scheme = "qbfloor";

// BODY_URL and SMALL_BODY_URL are placeholders that main fills in before the script is handed
// over. Both sides are warmed up before anything is kept: 200 calls of each kind, then one large
// body of each. A bridge piece ends in a marker byte: 1 closes the body, otherwise the piece
// carries its length less one. Call samples are in microseconds, so 200 calls in 50 ms give 250;
// body samples are in seconds, hence the division by 10000 for ten bodies. An exception is sent
// through the same report command, so a failed run also ends the program.
constexpr const char* k_page_script = R"JS((function () {
  "use strict";
  if (location.pathname !== "/index.html") return;
  var host = window.__QB_HOST__;
  var wait = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  // The same request as the bridge script makes for a command, to the floor's echo.
  var echo = function () {
    return fetch("qbfloor://localhost/echo", {
      method: "POST", body: "{}",
      headers: { "Content-Type": "application/json", "Qb-Invoke-Key": "0".repeat(64) }
    }).then(function (response) {
      response.headers.get("Content-Type");
      return response.text().then(function (text) { return text === "" ? null : JSON.parse(text); });
    });
  };
  var identifier = function () { return host.invoke("plugin:app|identifier"); };
  var timePerCall = async function (call, count) {
    var start = performance.now();
    for (var i = 0; i < count; i++) await call();
    return (performance.now() - start) * 1000 / count;
  };
  var bridgeBody = async function (url, pieces) {
    var start = performance.now();
    var rid = await host.invoke("plugin:http|fetch", { clientConfig: {
      method: "GET", url: url, headers: [], maxRedirections: 0 } });
    var head = await host.invoke("plugin:http|fetch_send", { rid: rid });
    if (pieces) pieces.push([0, Math.round(performance.now() - start)]);  // the head
    var total = 0;
    for (;;) {
      var piece = new Uint8Array(await host.invoke("plugin:http|fetch_read_body", { rid: head.rid }));
      if (piece[piece.length - 1] === 1) break;
      total += piece.length - 1;
      if (pieces) pieces.push([piece.length - 1, Math.round(performance.now() - start)]);
    }
    return { bytes: total, seconds: (performance.now() - start) / 1000 };
  };
  var floorBody = async function (path) {
    var start = performance.now();
    var body = await fetch("qbfloor://localhost" + path, { method: "POST", body: "{}" })
      .then(function (r) { return r.arrayBuffer(); });
    return { bytes: body.byteLength, seconds: (performance.now() - start) / 1000 };
  };
  // Rounds of program and floor, alternating which goes first, so that the load of a shared
  // machine, which changes from one moment to the next, falls on both sides alike.
  var pairs = async function (rounds, program, floor, programs, floors) {
    for (var round = 0; round < rounds; round++) {
      if (round % 2 === 0) {
        programs.push(await program(round));
        floors.push(await floor());
      } else {
        floors.push(await floor());
        programs.push(await program(round));
      }
    }
  };
  window.addEventListener("load", async function () {
    try { await run(); } catch (error) {
      await host.invoke("plugin:qbbench|report", { error: String(error) });
    }
  });
  var run = async function () {
    await wait(300);
    var out = { identifierUs: [], echoUs: [], bridgeBodies: [], floorBodies: [], pieces: [],
                bridgeSmallBodies: [], floorSmallBodies: [], smallPieces: [] };
    await timePerCall(identifier, 200);
    await timePerCall(echo, 200);
    await bridgeBody("BODY_URL");
    await floorBody("/body");
    // 200 calls a sample: the page's clock counts whole milliseconds, a step of 8 % in a sample
    // of 50 calls.
    await pairs(30, function () { return timePerCall(identifier, 200); },
                function () { return timePerCall(echo, 200); }, out.identifierUs, out.echoUs);
    await pairs(7, function (round) { return bridgeBody("BODY_URL", round === 0 ? out.pieces : null); },
                function () { return floorBody("/body"); }, out.bridgeBodies, out.floorBodies);
    await bridgeBody("SMALL_BODY_URL", out.smallPieces);
    // Ten bodies a sample: the page's clock is coarse beside one 1 MiB body.
    var ten = async function (body) {
      var start = performance.now();
      for (var i = 0; i < 10; i++) await body();
      return { bytes: 0, seconds: (performance.now() - start) / 10000 };
    };
    await pairs(14, function () { return ten(function () { return bridgeBody("SMALL_BODY_URL"); }); },
                function () { return ten(function () { return floorBody("/small-body"); }); },
                out.bridgeSmallBodies, out.floorSmallBodies);
    await host.invoke("plugin:qbbench|report", out);
  };
})();
)JS";

// The write callback of time_curl: it counts the bytes and drops them, so that the time holds no
// work on the data. `user` must point to a std::size_t.
size_t discard(char* /*data*/, size_t size, size_t count, void* user) {
    *static_cast<std::size_t*>(user) += size * count;
    // libcurl takes a count other than the one it passed in as a write error and ends the
    // transfer.
    return size * count;
}

// libcurl on its own, fetching the same body from the same server.
Json time_curl(const std::string& url, const std::string& ca_pem) {
    // Stays shorter than k_curl_runs, or empty, when a transfer fails, since the loop stops at the
    // first failure and what was measured until then is returned.
    Json runs = Json::array();
    CURL* easy = curl_easy_init();
    for (int run = 0; run <= k_curl_runs; ++run) {
        // Starts at zero for each run, so that a sample holds the bytes of its own transfer and
        // not a running sum.
        std::size_t bytes = 0;
        // The blob asks libcurl for a copy of the certificate text, so this local may go at the
        // end of the round. The cast is there because curl_blob takes a non-const pointer.
        curl_blob blob{const_cast<char*>(ca_pem.data()), ca_pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        // An empty proxy name turns proxies off even if the environment sets one, so the loopback
        // server is reached directly.
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
        const auto start = std::chrono::steady_clock::now();
        const CURLcode result = curl_easy_perform(easy);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (result != CURLE_OK) {
            std::cerr << "curl failed: " << curl_easy_strerror(result) << "\n";
            break;
        }
        if (run > 0) {  // the first run warms the connection up
            runs.push_back(Json{{"bytes", bytes}, {"seconds", took.count()}});
        }
    }
    curl_easy_cleanup(easy);
    return runs;
}

// ---- the floor: plain WebKitGTK, as a program without our scheme layer would write it ------

// One libcurl handle, so that the floor keeps its connection to the server as the bridge does.
struct FloorFetch {
    // This text and ca_pem are set in main before the window system is built and only read
    // afterwards; the mutex is for the handle, which the fetching threads share.
    std::string server_url;  // the body route, taking the size at its end
    std::string ca_pem;
    std::mutex mutex;
    CURL* easy = nullptr;
};
FloorFetch g_floor;

// The write callback of the floor's fetch. The pipe blocks when it is full, so libcurl goes no
// faster than WebKit reads. `user` points to the write end's descriptor.
size_t write_to_pipe(char* data, size_t size, size_t count, void* user) {
    const int fd = *static_cast<int*>(user);
    std::size_t left = size * count;
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, left);
        // An interrupted call has written nothing, so the same bytes are tried again.
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // Returning 0 for a non-empty block makes libcurl end the transfer with a write error,
        // which stream_floor_body's thread then prints.
        if (wrote <= 0) {
            return 0;
        }
        // A write may take only part of the block: with 131,072 bytes left and 65,536 written, the
        // loop goes on with the second half.
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return size * count;
}

// `length` is announced to WebKit before the stream is read, so it must be the exact size of the
// body. The caller keeps its own reference to `stream` and drops it after this call.
void answer_floor(WebKitURISchemeRequest* request, GInputStream* stream, gint64 length,
                  const char* type) {
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "app://localhost");
    // The response takes over `headers`, which is why only the response is released below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

// The body as libcurl fetches it on a thread of its own, through a pipe that WebKit reads.
void stream_floor_body(WebKitURISchemeRequest* request, std::size_t bytes) {
    int fds[2];
    // Close-on-exec keeps a child process from inheriting the write end. A copy left open there
    // would keep the reader from ever seeing the end of the body.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "no pipe");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    // The thread owns the write end and closes it after the transfer, which ends the body for the
    // reader. The descriptor is captured by value because `fds` is gone once this function
    // returns. Fetching here would block the caller as soon as the pipe filled up, before WebKit
    // had been given the stream to drain it.
    std::thread([fd = fds[1], bytes] {
        // A libcurl handle may serve one thread at a time, so a second body waits here until the
        // first transfer is over.
        std::lock_guard lock(g_floor.mutex);
        int out = fd;
        const std::string url = g_floor.server_url + std::to_string(bytes);
        curl_blob blob{const_cast<char*>(g_floor.ca_pem.data()), g_floor.ca_pem.size(),
                       CURL_BLOB_COPY};
        CURL* easy = g_floor.easy;
        // The handle keeps its options from one body to the next, so those that differ, the URL
        // and the descriptor, have to be set again each time.
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        // 131,072 bytes, above libcurl's default of 16 KiB, so that a large body needs fewer
        // callbacks and pipe writes.
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_to_pipe);
        // Points at a local of this thread, which is good for the whole transfer because
        // curl_easy_perform returns only when it is over.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &out);
        // The answer has already been announced with its full length, so a failure can only show
        // as a body that ends early and as this line on stderr.
        if (const CURLcode result = curl_easy_perform(easy); result != CURLE_OK) {
            std::cerr << "the floor's fetch failed: " << curl_easy_strerror(result) << "\n";
        }
        ::close(out);
    }).detach();
    // TRUE hands the read end to the stream, which closes it when it is itself closed or
    // destroyed.
    GInputStream* stream = g_unix_input_stream_new(fds[0], TRUE);
    answer_floor(request, stream, static_cast<gint64>(bytes), "application/octet-stream");
    g_object_unref(stream);
}

// Two paths stream a body of fixed size; any other path, "/echo" among them, gets its request body
// back.
void on_floor_request(WebKitURISchemeRequest* request, gpointer /*data*/) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (std::strcmp(path, "/body") == 0) {
        stream_floor_body(request, k_body_bytes);
        return;
    }
    if (std::strcmp(path, "/small-body") == 0) {
        stream_floor_body(request, k_small_body_bytes);
        return;
    }
    GByteArray* echoed = g_byte_array_new();
    // A request without a body gives null here and is answered with zero bytes, which the page's
    // echo function turns into null.
    if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
        guint8 buffer[4096];
        gssize got = 0;
        // Both the end (0) and a read error (-1) stop the loop; what had arrived by then is
        // echoed.
        while ((got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
            g_byte_array_append(echoed, buffer, static_cast<guint>(got));
        }
        g_object_unref(in);
    }
    // Uses up the array and passes its memory on without a copy, so `echoed` must not be touched
    // or freed after this.
    GBytes* body = g_byte_array_free_to_bytes(echoed);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    answer_floor(request, stream, static_cast<gint64>(g_bytes_get_size(body)), "application/json");
    g_object_unref(stream);
    g_bytes_unref(body);
}

// Registers the floor scheme in the web context of the program's window.
qb::Result<void> register_floor() {
    // The context is found through the window, so this works only once the window with its web
    // view exists; main therefore runs it as the builder's setup step.
    WebKitWebContext* context = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr && context == nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        // A window may have no child, or one that is no web view; the search passes over these and
        // stops at the first web view.
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
            context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(child));
        }
    }
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(windows);
    if (context == nullptr) {
        return qb::fail("no web view to add the floor scheme to");
    }
    webkit_web_context_register_uri_scheme(context, k_floor_scheme, on_floor_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked secure so that the page's requests to it are not treated as mixed content, and
    // CORS-enabled below so that the page may call it across origins.
    webkit_security_manager_register_uri_scheme_as_secure(security, k_floor_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_floor_scheme);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "--data-dir") {
        std::cerr << "usage: bridge_bench_host --data-dir DIR\n";
        return 2;
    }
    const std::string data_dir = argv[2];
    // Held by pointer so that it can be shut down by hand at the end, as main leaves through
    // _exit, which runs no destructors.
    auto owned_server = std::make_unique<qb::testing::BridgeTestServer>();
    const qb::testing::BridgeTestServer& server = *owned_server;
    if (!server.ok()) {
        std::cerr << "the loopback server did not start\n";
        return 1;
    }
    const std::string body_url = server.url("/api/sized?bytes=" + std::to_string(k_body_bytes));
    // Comes before the first handle is made and before this program starts its own fetching
    // threads.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Measured before the window system exists, so that WebKit's start and page work do not
    // compete with it.
    const Json curl_runs = time_curl(body_url, server.ca_pem());
    g_floor.server_url = server.url("/api/sized?bytes=");
    g_floor.ca_pem = server.ca_pem();
    // A handle apart from the one in time_curl, which is already closed; the page's warm-up body
    // opens the connection that the later floor bodies can reuse.
    g_floor.easy = curl_easy_init();

    auto builder = qb::webhost::Builder::create();
    if (!builder) {
        return 1;
    }
    std::string script = k_page_script;
    const std::string small_body_url =
        server.url("/api/sized?bytes=" + std::to_string(k_small_body_bytes));
    // The longer name has to go first because it contains the shorter one: the other way round,
    // SMALL_BODY_URL would become "SMALL_" followed by the address of the 20 MiB body. Each search
    // starts over from the beginning and ends when the name is no longer found, so an address must
    // not contain the name itself.
    for (std::size_t at = script.find("SMALL_BODY_URL"); at != std::string::npos;
         at = script.find("SMALL_BODY_URL")) {
        script.replace(at, std::strlen("SMALL_BODY_URL"), small_body_url);
    }
    for (std::size_t at = script.find("BODY_URL"); at != std::string::npos;
         at = script.find("BODY_URL")) {
        script.replace(at, std::strlen("BODY_URL"), body_url);
    }
    qb::webhost::HttpSettings settings;
    // The same certificate text that time_curl and the floor give to libcurl, so that all three
    // can check the test server.
    settings.extra_ca_pem = server.ca_pem();
    // The benchmark's plugin carries the page script and the one command that the script reports
    // to. Its handler holds curl_runs by reference, which is sound because main's locals outlive
    // run().
    builder->plugin(qb::webhost::make_http_plugin(settings))
        .plugin(qb::webhost::Plugin{"qbbench", script, nullptr,
                                    [&curl_runs](qb::webhost::App& app, qb::webhost::Call& call) {
                                        auto args = call.args();
                                        if (call.command() != "report" || !args) {
                                            return false;
                                        }
                                        // Either the page's samples or an object with just
                                        // "error"; both get the libcurl runs added and are
                                        // printed, so a reader of the RESULT line has to look for
                                        // "error".
                                        Json result = **args;
                                        result["curlBodies"] = curl_runs;
                                        std::printf("RESULT %s\n", result.dump().c_str());
                                        // Standard output is fully buffered when it goes to a file
                                        // or a pipe; the flush puts the line out before the
                                        // shutdown begins.
                                        std::fflush(stdout);
                                        // Answered before quitting, since the page is still
                                        // awaiting this call.
                                        call.resolve(Json(nullptr));
                                        app.window_system().quit(0);
                                        return true;
                                    }})
        .setup([](qb::webhost::App&) { return register_floor(); });
    auto context = qb::app::build_context();
    if (!context) {
        return 1;
    }
    context->permissions = qb::app::make_permission_table(server.host());
    // The key is the same text that the page passes to host.invoke, so a renamed plugin or command
    // must be changed here too.
    context->permissions.allowed["plugin:qbbench|report"] = {
        qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"main"}, {}, {}}};
    // The floor scheme is a second origin that the page's policy must let it reach.
    std::string& policy = context->content_security_policy;
    // "connect-src 'self' ipc:" becomes "connect-src 'self' ipc: qbfloor:". The policy must
    // contain this exact text: find would otherwise give npos, and replace would throw
    // std::out_of_range.
    const std::string connect = "connect-src 'self' ipc:";
    policy.replace(policy.find(connect), connect.size(),
                   connect + " " + std::string(k_floor_scheme) + ":");

    // The context is moved away here, so changes to its permissions and policy have to come before
    // this call.
    auto app =
        builder->build(std::move(context).value(),
                       [&data_dir]() -> qb::Result<std::unique_ptr<qb::platform::WindowSystem>> {
                           // Data and cache get separate folders under the given directory, both
                           // made before the window system that uses them.
                           qb::platform::WebDataSpec data{data_dir + "/data", data_dir + "/cache"};
                           QB_TRY(qb::platform::make_private_directories(data.data_directory));
                           QB_TRY(qb::platform::make_private_directories(data.cache_directory));
                           return qb::platform::create_gtk_window_system(data);
                       });
    if (!app) {
        std::cerr << "the application did not build: " << app.error().message << "\n";
        return 1;
    }
    qb::testing::end_after(std::chrono::seconds(240), "bridge_bench_host");
    const int status = (*app)->run();
    // Run by hand, as the exit below skips the destructors of main's locals and of globals; a
    // detached fetching thread thus never sees g_floor destroyed.
    owned_server.reset();
    // _exit does not flush the C streams, so whatever is still buffered in them is written out
    // here.
    std::fflush(nullptr);
    ::_exit(status);
}
