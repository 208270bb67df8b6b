// The bridge benchmark's program: the program's own context and pages in a real WebKitGTK
// window, with the HTTP bridge pointed at the loopback HTTPS server of the bridge tests. Beside
// them, in the same web context, a floor scheme written directly on WebKitGTK (none of our
// scheme layer): an echo, and one answer of the whole 20 MiB body. The page script times, in
// interleaved rounds, `plugin:app|identifier` against the floor's echo and a 20 MiB body read
// through `fetch_read_body` against the floor's one answer; before the window opens, the program
// times libcurl on its own fetching the same body from the same server. It prints
// "RESULT <json>" and ends.
//
//   bridge_bench_host --data-dir DIR
#include <curl/curl.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "app/context.hpp"
#include "app/permission_table.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "tests/support/watchdog.hpp"
#include "tests/surface/test_server.hpp"
#include "webhost/application.hpp"
#include "webhost/plugins/http.hpp"

namespace {

using qb::webhost::Json;

constexpr std::size_t k_body_bytes = std::size_t{20} * 1024 * 1024;
constexpr int k_curl_runs = 5;
constexpr const char* k_floor_scheme = "qbfloor";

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
  var bridgeBody = async function (pieces) {
    var start = performance.now();
    var rid = await host.invoke("plugin:http|fetch", { clientConfig: {
      method: "GET", url: "BODY_URL", headers: [], maxRedirections: 0 } });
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
  var floorBody = async function () {
    var start = performance.now();
    var body = await fetch("qbfloor://localhost/bulk", { method: "POST", body: "{}" })
      .then(function (r) { return r.arrayBuffer(); });
    return { bytes: body.byteLength, seconds: (performance.now() - start) / 1000 };
  };
  window.addEventListener("load", async function () {
    try { await run(); } catch (error) {
      await host.invoke("plugin:qbbench|report", { error: String(error) });
    }
  });
  var run = async function () {
    await wait(300);
    var out = { identifierUs: [], echoUs: [], bridgeBodies: [], floorBodies: [], pieces: [] };
    await timePerCall(identifier, 200);
    await timePerCall(echo, 200);
    await bridgeBody();
    await floorBody();
    // Short rounds, alternating which goes first, so that the load of a shared machine, which
    // changes from one moment to the next, falls on both sides alike.
    for (var round = 0; round < 40; round++) {
      if (round % 2 === 0) {
        out.identifierUs.push(await timePerCall(identifier, 50));
        out.echoUs.push(await timePerCall(echo, 50));
      } else {
        out.echoUs.push(await timePerCall(echo, 50));
        out.identifierUs.push(await timePerCall(identifier, 50));
      }
    }
    for (var round = 0; round < 7; round++) {
      if (round % 2 === 0) {
        out.bridgeBodies.push(await bridgeBody(round === 0 ? out.pieces : null));
        out.floorBodies.push(await floorBody());
      } else {
        out.floorBodies.push(await floorBody());
        out.bridgeBodies.push(await bridgeBody());
      }
    }
    await host.invoke("plugin:qbbench|report", out);
  };
})();
)JS";

size_t discard(char* /*data*/, size_t size, size_t count, void* user) {
    *static_cast<std::size_t*>(user) += size * count;
    return size * count;
}

// libcurl on its own, fetching the same body from the same server.
Json time_curl(const std::string& url, const std::string& ca_pem) {
    Json runs = Json::array();
    CURL* easy = curl_easy_init();
    for (int run = 0; run <= k_curl_runs; ++run) {
        std::size_t bytes = 0;
        curl_blob blob{const_cast<char*>(ca_pem.data()), ca_pem.size(), CURL_BLOB_COPY};
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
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

GBytes* g_floor_body = nullptr;

void answer_floor(WebKitURISchemeRequest* request, GBytes* body, const char* type) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "app://localhost");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void on_floor_request(WebKitURISchemeRequest* request, gpointer /*data*/) {
    if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/bulk") == 0) {
        answer_floor(request, g_floor_body, "application/octet-stream");
        return;
    }
    GByteArray* echoed = g_byte_array_new();
    if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
        guint8 buffer[4096];
        gssize got = 0;
        while ((got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
            g_byte_array_append(echoed, buffer, static_cast<guint>(got));
        }
        g_object_unref(in);
    }
    GBytes* body = g_byte_array_free_to_bytes(echoed);
    answer_floor(request, body, "application/json");
    g_bytes_unref(body);
}

// Registers the floor scheme in the web context of the program's window.
qb::Result<void> register_floor() {
    WebKitWebContext* context = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr && context == nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
            context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(child));
        }
    }
    g_list_free(windows);
    if (context == nullptr) {
        return qb::fail("no web view to add the floor scheme to");
    }
    auto* bytes = static_cast<guint8*>(g_malloc(k_body_bytes));
    std::memset(bytes, 7, k_body_bytes);
    g_floor_body = g_bytes_new_take(bytes, k_body_bytes);
    webkit_web_context_register_uri_scheme(context, k_floor_scheme, on_floor_request, nullptr,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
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
    auto owned_server = std::make_unique<qb::testing::BridgeTestServer>();
    const qb::testing::BridgeTestServer& server = *owned_server;
    if (!server.ok()) {
        std::cerr << "the loopback server did not start\n";
        return 1;
    }
    const std::string body_url = server.url("/api/sized?bytes=" + std::to_string(k_body_bytes));
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const Json curl_runs = time_curl(body_url, server.ca_pem());

    auto builder = qb::webhost::Builder::create();
    if (!builder) {
        return 1;
    }
    std::string script = k_page_script;
    script.replace(script.find("BODY_URL"), std::strlen("BODY_URL"), body_url);
    qb::webhost::HttpSettings settings;
    settings.extra_ca_pem = server.ca_pem();
    builder->plugin(qb::webhost::make_http_plugin(settings))
        .plugin(qb::webhost::Plugin{"qbbench", script, nullptr,
                                    [&curl_runs](qb::webhost::App& app, qb::webhost::Call& call) {
                                        auto args = call.args();
                                        if (call.command() != "report" || !args) {
                                            return false;
                                        }
                                        Json result = **args;
                                        result["curlBodies"] = curl_runs;
                                        std::printf("RESULT %s\n", result.dump().c_str());
                                        std::fflush(stdout);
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
    context->permissions.allowed["plugin:qbbench|report"] = {
        qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"main"}, {}, {}}};
    // The floor scheme is a second origin that the page's policy must let it reach.
    std::string& policy = context->content_security_policy;
    const std::string connect = "connect-src 'self' ipc:";
    policy.replace(policy.find(connect), connect.size(),
                   connect + " " + std::string(k_floor_scheme) + ":");

    auto app =
        builder->build(std::move(context).value(),
                       [&data_dir]() -> qb::Result<std::unique_ptr<qb::platform::WindowSystem>> {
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
    owned_server.reset();
    std::fflush(nullptr);
    ::_exit(status);
}
