// The bridge benchmark's program: the program's own context and pages in a real WebKitGTK
// window, with the HTTP bridge pointed at the loopback HTTPS server of the bridge tests. Its
// page script times `plugin:app|identifier` round trips against a bare custom-scheme echo in the
// same web view, and reads a 20 MiB body through `fetch_read_body`; before the window opens,
// the program times libcurl on its own fetching the same body from the same server. It prints
// "RESULT <json>" and ends.
//
//   bridge_bench_host --data-dir DIR
#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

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

constexpr std::size_t k_body_bytes = 20U * 1024U * 1024U;
constexpr int k_curl_runs = 5;

constexpr const char* k_page_script = R"JS((function () {
  "use strict";
  if (location.pathname !== "/index.html") return;
  var host = window.__QB_HOST__;
  var wait = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  // The same request as the bridge script makes, to a scheme that only echoes.
  var echo = function () {
    return fetch("qbecho://localhost/plugin%3Aapp%7Cidentifier", {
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
  var readBody = async function () {
    var start = performance.now();
    var rid = await host.invoke("plugin:http|fetch", { clientConfig: {
      method: "GET", url: "BODY_URL", headers: [], maxRedirections: 0 } });
    var head = await host.invoke("plugin:http|fetch_send", { rid: rid });
    var total = 0;
    for (;;) {
      var piece = new Uint8Array(await host.invoke("plugin:http|fetch_read_body", { rid: head.rid }));
      if (piece[piece.length - 1] === 1) break;
      total += piece.length - 1;
    }
    return { bytes: total, seconds: (performance.now() - start) / 1000 };
  };
  window.addEventListener("load", async function () {
    try { await run(); } catch (error) {
      await host.invoke("plugin:qbbench|report", { error: String(error) });
    }
  });
  var run = async function () {
    await wait(500);
    var out = { identifierUs: [], echoUs: [], bridgeBodies: [] };
    await timePerCall(identifier, 200);
    await timePerCall(echo, 200);
    for (var round = 0; round < 20; round++) {
      // Alternating which goes first keeps drift from favouring one side.
      if (round % 2 === 0) {
        out.identifierUs.push(await timePerCall(identifier, 100));
        out.echoUs.push(await timePerCall(echo, 100));
      } else {
        out.echoUs.push(await timePerCall(echo, 100));
        out.identifierUs.push(await timePerCall(identifier, 100));
      }
    }
    await readBody();
    for (var run = 0; run < 5; run++) out.bridgeBodies.push(await readBody());
    out.schemeWhole = []; out.schemePieces = [];
    for (var run = 0; run < 3; run++) {
      var s0 = performance.now();
      var whole = await fetch("qbecho://localhost/bulk/" + (20 * 1024 * 1024), { method: "POST", body: "{}" })
        .then(function (r) { return r.arrayBuffer(); });
      out.schemeWhole.push({ bytes: whole.byteLength, seconds: (performance.now() - s0) / 1000 });
      s0 = performance.now();
      var got = 0;
      for (var i = 0; i < 80; i++) {
        got += (await fetch("qbecho://localhost/bulk/" + (256 * 1024), { method: "POST", body: "{}" })
          .then(function (r) { return r.arrayBuffer(); })).byteLength;
      }
      out.schemePieces.push({ bytes: got, seconds: (performance.now() - s0) / 1000 });
    }
    await host.invoke("plugin:qbbench|report", out);
  };
})();
)JS";

size_t discard(char* /*data*/, size_t size, size_t count, void* user) {
    *static_cast<std::size_t*>(user) += size * count;
    return size * count;
}

// libcurl on its own, fetching the same body from the same server: the floor for the bridge.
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
                                    }});
    auto context = qb::app::build_context();
    if (!context) {
        return 1;
    }
    context->permissions = qb::app::make_permission_table(server.host());
    context->permissions.allowed["plugin:qbbench|report"] = {
        qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"main"}, {}, {}}};
    // The echo scheme is a second origin that the page's policy must let it reach.
    std::string& policy = context->content_security_policy;
    const std::string connect = "connect-src 'self' ipc:";
    policy.replace(policy.find(connect), connect.size(), connect + " qbecho:");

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
    (*app)->window_system().register_scheme(
        "qbecho", [](qb::platform::SchemeRequest request,
                     std::unique_ptr<qb::platform::SchemeResponder> responder) {
            qb::platform::SchemeResponse response;
            response.content_type = "application/json";
            response.headers.emplace_back("Access-Control-Allow-Origin", "app://localhost");
            response.body = std::move(request.body);
            const auto bulk = request.path.find("/bulk/");
            if (bulk != std::string::npos) {
                response.content_type = "application/octet-stream";
                response.body.assign(std::stoul(request.path.substr(bulk + 6)), std::byte{7});
            }
            responder->respond(std::move(response));
        });
    qb::testing::end_after(std::chrono::seconds(240), "bridge_bench_host");
    const int status = (*app)->run();
    owned_server.reset();
    std::fflush(nullptr);
    ::_exit(status);
}
