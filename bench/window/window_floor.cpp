// The floor of the window benchmark: React 18 in a bare WebKitGTK view set up like the program's
// window (the same size, settings, cache model and a custom scheme serving the page from memory),
// drawing the rows the program drew, read from the same loopback service through WebKit's own
// network stack. The page script's reports arrive through the "bench" message handler, each
// printed as "REPORT <json>" on standard output; one that carries "quit": true ends the program.
//
//   window_floor --data-dir DIR --page FOLDER --plan FILE --page-script FILE --certificate FILE
//                [--timeout-ms N]

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Filled by parse. The five strings are required; timeout_ms keeps its default of 600,000, which
// is ten minutes, when its flag is absent.
struct Options {
    std::string data_dir;
    std::string page;
    std::string plan;
    std::string page_script;
    std::string certificate;
    int timeout_ms = 600000;
};

// Maps a request path with its leading slash, such as "/index.html", to the file's bytes. main
// owns it and hands serve a pointer, so it has to outlive the main loop.
struct Floor {
    std::map<std::string, std::string> files;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--data-dir") {
            options.data_dir = value;
        } else if (flag == "--page") {
            options.page = value;
        } else if (flag == "--plan") {
            options.plan = value;
        } else if (flag == "--page-script") {
            options.page_script = value;
        } else if (flag == "--certificate") {
            options.certificate = value;
        } else if (flag == "--timeout-ms") {
            options.timeout_ms = std::stoi(value);
        } else {
            return false;
        }
    }
    // argc counts the program name, so complete pairs make it odd: the five required flags give
    // 11, and the time limit makes it 13. A last flag without a value makes argc even; the loop
    // skips that flag and this test refuses the command line.
    return (argc % 2) == 1 && !options.data_dir.empty() && !options.page.empty()
           && !options.plan.empty() && !options.page_script.empty() && !options.certificate.empty();
}

// The page's files are read once at start, as the program carries its assets in memory.
void load_page(const Options& options, Floor& floor) {
    const std::filesystem::path root(options.page);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // The relative path gets a leading slash to match the paths that serve looks up:
            // js/a.js inside the folder becomes "/js/a.js".
            const std::filesystem::path name = "/" / std::filesystem::relative(entry.path(), root);
            floor.files[name.string()] = read_file(entry.path().string());
        }
    }
    // Stored last, so the given plan replaces a plan.json found in the page folder.
    floor.files["/plan.json"] = read_file(options.plan);
}

const char* content_type(const std::string& path) {
    return path.ends_with(".html")   ? "text/html"
           : path.ends_with(".js")   ? "text/javascript"
           : path.ends_with(".css")  ? "text/css"
           : path.ends_with(".json") ? "application/json"
           : path.ends_with(".svg")  ? "image/svg+xml"
                                     : "application/octet-stream";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto* floor = static_cast<const Floor*>(data);
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const auto found = floor->files.find(path);
    // Only what was loaded at start can be answered; the disk is not read again, and an unknown
    // path gets an error instead of an empty body.
    if (found == floor->files.end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const std::string& body = found->second;
    // WebKit reads the stream after this function returns. It works on a copy that is freed with
    // the stream, so the bytes in the map stay as they are for the next request.
    GInputStream* stream = g_memory_input_stream_new_from_data(
        g_memdup2(body.data(), body.size()), static_cast<gssize>(body.size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()),
                                     content_type(path));
    g_object_unref(stream);
}

void on_report(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
               gpointer /*data*/) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    char* text = jsc_value_to_json(value, 0);
    std::printf("REPORT %s\n", text);
    std::fflush(stdout);
    // A report without "quit" gives an undefined value here, which is not a boolean, so the loop
    // goes on; the same holds for "quit": 1 or "quit": "true". The property is a new reference and
    // is released below, while value belongs to result.
    JSCValue* quit = jsc_value_object_get_property(value, "quit");
    if (jsc_value_is_boolean(quit) && jsc_value_to_boolean(quit)) {
        gtk_main_quit();
    }
    g_object_unref(quit);
    g_free(text);
}

// Runs on the main loop and never returns. _Exit skips destructors and the flushing of buffers,
// which loses no report because on_report flushes each one. Status 3 tells a timeout from a usage
// error (2) and a certificate that did not load (1).
gboolean on_timeout(gpointer /*data*/) {
    std::fprintf(stderr, "window_floor: timed out\n");
    std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: window_floor --data-dir DIR --page FOLDER --plan FILE --page-script "
                     "FILE --certificate FILE [--timeout-ms N]\n");
        return 2;
    }
    Floor floor;
    load_page(options, floor);
    const std::string script =
        "window.__QB_BENCH_REPORT__ = function (value) { "
        "window.webkit.messageHandlers.bench.postMessage(value); };\n"
        + read_file(options.page_script);
    gtk_init(nullptr, nullptr);
    // The time runs from here, so setting up the window counts towards it, but the callback can
    // fire only while the main loop is running.
    g_timeout_add(static_cast<guint>(options.timeout_ms), on_timeout, nullptr);

    const std::string data = options.data_dir + "/data";
    const std::string cache = options.data_dir + "/cache";
    // The two base directories keep WebKit's stored data and cache under the given data folder
    // instead of the user's default ones.
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // serve receives &floor as its data pointer. No destroy function is passed, since floor lives
    // on main's stack.
    webkit_web_context_register_uri_scheme(context, "app", serve, &floor, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
    // The service's test certificate, trusted for the loopback host the program was built for.
    GError* error = nullptr;
    GTlsCertificate* certificate =
        g_tls_certificate_new_from_file(options.certificate.c_str(), &error);
    if (certificate == nullptr) {
        std::fprintf(stderr, "window_floor: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    // Exceptions are kept per host name, so the two spellings of the loopback host need one each.
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, "localhost");
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, "127.0.0.1");
    g_object_unref(certificate);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The name "bench" must be the same in the signal detail, the registration and the script text
    // above. Connecting first means that no message is missed.
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_report), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    // Injection at document start runs the script before the page's own code, so the report
    // function already exists when that code begins.
    WebKitUserScript* user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    // The program's settings; the page reads the service from the app: origin directly, where
    // the program goes through its bridge, so the same-origin rule is lifted for it.
    WebKitSettings* settings = webkit_settings_new_with_settings(
        "enable-developer-extras", FALSE, "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, "disable-web-security", TRUE, nullptr);
    // The context and the content manager can be given only at construction, hence g_object_new.
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                "user-content-manager", content, "settings", settings, nullptr));
    // The view holds its own references to both objects by now.
    g_object_unref(settings);
    g_object_unref(content);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1080, 700);
    // Zeroed, and the mask passed below makes GTK read just the two minimum fields.
    GdkGeometry hints{};
    hints.min_width = 800;
    hints.min_height = 500;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window), view);
    // Closing the window and a report with "quit": true both end gtk_main, so either way the exit
    // status is 0.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
    gtk_main();
    return 0;
}
