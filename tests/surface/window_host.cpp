// A test program for the command surface in a real WebKitGTK window: the program's own context
// and pages with the opener (recording instead of opening), the dialog overrides, the HTTP bridge
// pointed at the loopback HTTPS server of the bridge tests (whose host the scopes are built for),
// and a "qbclick" plugin through which the page asks for real pointer clicks (XTest, with
// modifier keys held) on its links. When the page reports, the program prints "RESULT <json>"
// with the page's observations and the URLs that reached the opener, and ends.
//
//   surface_window_host --data-dir DIR
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include "app/context.hpp"
#include "app/permission_table.hpp"
#include "platform/link_opener_recording.hpp"
#include "platform/web_data.hpp"
#include "platform/web_window_gtk.hpp"
#include "tests/support/watchdog.hpp"
#include "tests/surface/test_server.hpp"
#include "webhost/application.hpp"
#include "webhost/args.hpp"
#include "webhost/builder.hpp"
#include "webhost/plugins/dialog.hpp"
#include "webhost/plugins/http.hpp"
#include "webhost/plugins/opener.hpp"

namespace {

using qb::webhost::Json;

// The page side: lays out one link per case above the application, asks for a real click on
// it, and notes whether the click's default action was cancelled by the time the event reached
// the window (the interceptor listens there too, and was registered first).
constexpr const char* k_page_script = R"JS((function () {
  "use strict";
  if (location.pathname !== "/index.html") return;
  var host = window.__QB_HOST__;
  var seen = null;
  window.addEventListener("click", function (event) {
    seen = { prevented: event.defaultPrevented, button: event.button };
  });
  var wait = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  var place = function (id, href, target, top) {
    var link = document.createElement("a");
    link.id = id;
    link.href = href;
    if (target) link.target = target;
    link.textContent = id;
    link.style.cssText = "position:fixed;left:40px;width:400px;height:36px;display:block;" +
      "background:#fff;color:#000;z-index:2147483647;top:" + top + "px";
    document.body.appendChild(link);
    return link;
  };
  var clickOn = async function (link, button, modifiers) {
    seen = null;
    var box = link.getBoundingClientRect();
    await host.invoke("plugin:qbclick|click", {
      x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2),
      button: button, modifiers: modifiers });
    for (var i = 0; i < 20 && seen === null; i++) await wait(50);
    await wait(100);
    return seen;
  };
  // A body through the HTTP bridge, piece by piece, as the page's HTTP client reads it.
  var readBody = async function (url) {
    var rid = await host.invoke("plugin:http|fetch", { clientConfig: {
      method: "GET", url: url, headers: [], maxRedirections: 0 } });
    var head = await host.invoke("plugin:http|fetch_send", { rid: rid });
    var out = { status: head.status, url: head.url, total: 0, pieces: 0, buffers: true, pattern: true };
    for (;;) {
      var piece = await host.invoke("plugin:http|fetch_read_body", { rid: head.rid });
      out.buffers = out.buffers && piece instanceof ArrayBuffer;
      var bytes = new Uint8Array(piece);
      if (bytes[bytes.length - 1] === 1) { out.endAlone = bytes.length === 1; return out; }
      for (var i = 0; i + 1 < bytes.length; i++) {
        if (bytes[i] !== (out.total + i) % 251) out.pattern = false;
      }
      out.total += bytes.length - 1;
      out.pieces++;
    }
  };
  window.addEventListener("load", async function () {
    await wait(500);
    var site = "https://SERVICE_HOST";
    var blank = place("blank", site + "/privacy/", "_blank", 20);
    var sameTab = place("same-tab", site + "/terms/", null, 70);
    var file = place("file", "file:///etc/hosts", "_blank", 120);
    var mail = place("mail", "mailto:office@example.org", "_blank", 170);
    var out = { cases: {} };
    out.cases.blank = await clickOn(blank, 1, []);
    out.cases.blankAlt = await clickOn(blank, 1, ["alt"]);
    out.cases.file = await clickOn(file, 1, []);
    out.cases.sameTab = await clickOn(sameTab, 1, []);
    out.cases.sameTabCtrl = await clickOn(sameTab, 1, ["ctrl"]);
    out.cases.mail = await clickOn(mail, 1, []);
    // Last: the web view answers a secondary click with its context menu, which takes the
    // pointer until it closes.
    out.cases.blankSecondary = await clickOn(blank, 3, []);
    var started = Date.now();
    window.alert("a message");
    out.alertReturned = Date.now() - started < 5000;
    out.confirm = await window.confirm("sure?").then(
      function (value) { return "answered " + value; }, function (error) { return String(error); });
    out.href = location.href;
    out.site = site;
    try {
      // Larger than one read answers, so that it takes several.
      out.body = await readBody(site + "/api/stream?bytes=20000000");
    } catch (error) {
      out.body = { error: String(error) };
    }
    await host.invoke("plugin:qbclick|report", out);
  });
})();
)JS";

// The folder given on the command line; the web view's data and cache go into two subfolders of
// it.
struct Options {
    std::string data_dir;
};

// Finds the web view as the direct child of a top-level window, by the name of its type. The
// pointer is borrowed from the window, and null means that no such window exists. A web view
// nested in another container would not be found.
GtkWidget* web_view_widget() {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* view = nullptr;
    for (GList* item = windows; item != nullptr && view == nullptr; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child != nullptr && std::strcmp(G_OBJECT_TYPE_NAME(child), "WebKitWebView") == 0) {
            view = child;
        }
    }
    // Frees only the list; GTK keeps ownership of the windows in it.
    g_list_free(windows);
    return view;
}

// A real click at page coordinates: the pointer moves there and the button goes down and up
// while the modifier keys are held, as a user's hand would do it.
bool click(int x, int y, unsigned button, const Json& modifiers) {
    GtkWidget* view = web_view_widget();
    // A widget has no GdkWindow until it is realized, and without one there is no screen position
    // to click at.
    if (view == nullptr || gtk_widget_get_window(view) == nullptr) {
        return false;
    }
    int origin_x = 0;
    int origin_y = 0;
    // Page coordinates count from the view's corner, XTest's from the corner of the screen. The
    // first link (left 40, width 400, top 20, height 36) has its middle at 240, 38; with the view
    // at 100, 50 the pointer goes to 340, 88. This relies on one CSS pixel being one X pixel.
    gdk_window_get_origin(gtk_widget_get_window(view), &origin_x, &origin_y);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    std::vector<KeyCode> keys;
    for (const Json& modifier : modifiers) {
        // Anything that is not a string becomes an empty name, which maps to no key and is passed
        // over below.
        const std::string name = modifier.is_string() ? modifier.get<std::string>() : "";
        const KeySym symbol = name == "alt"     ? XK_Alt_L
                              : name == "ctrl"  ? XK_Control_L
                              : name == "shift" ? XK_Shift_L
                                                : NoSymbol;
        if (symbol != NoSymbol) {
            // XTest presses physical keys, so the symbol is translated to the key code of this
            // display's keyboard.
            keys.push_back(XKeysymToKeycode(display, symbol));
        }
    }
    // Screen -1 stands for the screen that the pointer is on already.
    XTestFakeMotionEvent(display, -1, origin_x + x, origin_y + y, 0);
    // The keys go down before the button and come up after it, in reverse order, so that the click
    // event carries them. A key left down would change every later click of the run.
    for (const KeyCode key : keys) {
        XTestFakeKeyEvent(display, key, True, 0);
    }
    XTestFakeButtonEvent(display, button, True, 0);
    // The release follows 10 ms after the press.
    XTestFakeButtonEvent(display, button, False, 10);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        XTestFakeKeyEvent(display, *key, False, 0);
    }
    // Sends the queued events without waiting for their effect. True therefore means sent, not
    // arrived, which is why the page polls up to 20 times, 50 ms apart, for its click event.
    XFlush(display);
    return true;
}

// Answers the two commands of the "qbclick" plugin and returns false for any other name. `opener`
// is the same object that the opener plugin records into, so the report can add what reached it.
bool handle(const std::shared_ptr<qb::platform::RecordingLinkOpener>& opener, qb::webhost::App& app,
            qb::webhost::Call& call) {
    auto args = call.args();
    if (!args) {
        return qb::webhost::reject_plugin_call(call, args.error().message);
    }
    if (call.command() == "click") {
        const Json& a = **args;
        // Missing fields fall back to the primary button without modifiers.
        const bool done = click(a.value("x", 0), a.value("y", 0), a.value("button", 1U),
                                a.value("modifiers", Json::array()));
        if (!done) {
            return qb::webhost::reject_plugin_call(call, "no web view to click on");
        }
        call.resolve(Json(nullptr));
        return true;
    }
    if (call.command() == "report") {
        // A copy, because the list of opened URLs is added to what the page sent.
        Json result = **args;
        result["opened"] = opener->opened();
        std::printf("RESULT %s\n", result.dump().c_str());
        // Output to a pipe is buffered, so the line is pushed out before the program starts to
        // end.
        std::fflush(stdout);
        call.resolve(Json(nullptr));
        // Comes last: the result is printed and the page's call answered before the main loop is
        // told to stop.
        app.window_system().quit(0);
        return true;
    }
    return false;
}

}  // namespace

// The server has to come first, because its port is known only once it runs, and the page script,
// the HTTP settings and the permission table are all built from it.
int main(int argc, char** argv) {
    Options options;
    if (argc == 3 && std::string(argv[1]) == "--data-dir") {
        options.data_dir = argv[2];
    } else {
        std::cerr << "usage: surface_window_host --data-dir DIR\n";
        return 2;
    }
    // Held by pointer so that it can be destroyed by hand at the end, before `_exit`.
    auto server = std::make_unique<qb::testing::BridgeTestServer>();
    if (!server->ok()) {
        std::cerr << "the loopback server did not start\n";
        return 1;
    }
    auto builder = qb::webhost::Builder::create();
    if (!builder) {
        return 1;
    }
    auto opener = std::make_shared<qb::platform::RecordingLinkOpener>();
    std::string script = k_page_script;
    script.replace(script.find("SERVICE_HOST"), std::strlen("SERVICE_HOST"), server->host());
    qb::webhost::HttpSettings settings;
    // The server's certificate comes from an authority made for this run, which no system store
    // knows; the bridge has to be given it to accept the connection.
    settings.extra_ca_pem = server->ca_pem();
    builder->plugin(qb::webhost::make_opener_plugin(opener))
        .plugin(qb::webhost::make_dialog_plugin())
        .plugin(qb::webhost::make_http_plugin(settings))
        .plugin(qb::webhost::Plugin{"qbclick", script, nullptr,
                                    [opener](qb::webhost::App& app, qb::webhost::Call& call) {
                                        // The lambda holds its own share of the opener, so the
                                        // recording lives as long as the plugin.
                                        return handle(opener, app, call);
                                    }});
    auto context = qb::app::build_context();
    if (!context) {
        std::cerr << "the context did not build: " << context.error().message << "\n";
        return 1;
    }
    // Replaces the context's table by one whose scopes are built for the loopback host. The two
    // grants below must follow it, since this assignment would drop them.
    context->permissions = qb::app::make_permission_table(server->host());
    for (const char* command : {"plugin:qbclick|click", "plugin:qbclick|report"}) {
        context->permissions.allowed[command] = {
            qb::webhost::CommandGrant{qb::webhost::ExecutionContext::Local, {"main"}, {}, {}}};
    }
    auto app = builder->build(
        std::move(context).value(),
        [&options]() -> qb::Result<std::unique_ptr<qb::platform::WindowSystem>> {
            // Both folders lie under the given directory, so the run works on its own web data.
            // They are made before the window system that uses them.
            qb::platform::WebDataSpec data{options.data_dir + "/data", options.data_dir + "/cache"};
            QB_TRY(qb::platform::make_private_directories(data.data_directory));
            QB_TRY(qb::platform::make_private_directories(data.cache_directory));
            return qb::platform::create_gtk_window_system(data);
        });
    if (!app) {
        std::cerr << "the application did not build: " << app.error().message << "\n";
        return 1;
    }
    // Set only now, so the time spent on certificates and on building does not count against the
    // 60 seconds.
    qb::testing::end_after(std::chrono::seconds(60), "surface_window_host");
    const int status = (*app)->run();
    // `_exit` runs no destructors, so the server is taken down here.
    server.reset();
    // `_exit` does not flush stdio either; a null argument flushes every open output stream.
    std::fflush(nullptr);
    ::_exit(status);
}
