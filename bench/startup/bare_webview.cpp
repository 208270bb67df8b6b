// The smallest WebKitGTK program that shows the web build: one window, one custom scheme that
// serves the files of the build folder as they are, and the same page script as the benchmark
// gives the real program. Its report goes to standard output as "REPORT <json>".
//
//   bare_webview <web build folder> <page script>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Set once in main before the main loop starts, then read by serve for each request. No separator
// is added when the two are joined, since the request path brings its leading slash.
std::string g_root;

// A file that cannot be opened gives an empty string, the same as an empty file; serve then
// answers with an empty body.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void serve(WebKitURISchemeRequest* request, gpointer /*data*/) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const std::string body = read_file(g_root + path);
    const char* type = path.ends_with(".html")  ? "text/html"
                       : path.ends_with(".js")  ? "text/javascript"
                       : path.ends_with(".css") ? "text/css"
                                                : "application/octet-stream";
    // The stream is read after this function has returned and body is gone, so it gets a copy of
    // its own, which g_free releases with the stream.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_memdup2(body.data(), body.size()), static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
    g_object_unref(stream);
}

void on_report(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
               gpointer /*data*/) {
    // Indent 0 keeps the JSON on one line, so one report is one line of output. The text belongs
    // to the caller and is freed below; the value is only borrowed from result.
    char* text = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
    std::printf("REPORT %s\n", text);
    // Standard output is block-buffered when it goes to a pipe; without the flush a reader would
    // wait for its reports.
    std::fflush(stdout);
    g_free(text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_webview <web build folder> <page script>\n");
        return 2;
    }
    g_root = argv[1];
    // The report function comes first, so the page script can call it as soon as it runs.
    const std::string script =
        "window.__QB_REPORT__ = function (v) { "
        "window.webkit.messageHandlers.report.postMessage(v); };\n"
        + read_file(argv[2]);
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no message arrives unheard. The signal
    // detail, the registered name and the name used in messageHandlers must all be "report".
    g_signal_connect(content, "script-message-received::report", G_CALLBACK(on_report), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "report");
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1080, 700);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_main();
    return 0;
}
