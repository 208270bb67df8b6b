/*
 * Runs the window system on GTK and WebKitGTK, with one main loop that owns the windows, the web
 * views and the scheme requests. A request comes in on that loop, is copied into a plain structure
 * and goes to the scheme's handler together with a responder. The answer may be given on another
 * thread, so it travels back through the default main context before WebKit sees it. Request
 * bodies are read asynchronously in pieces, or at once when they already lie in memory. Windows
 * live in a map by label and leave it through their destroy signal, which ends the loop when the
 * last one goes. GTK has to be started before the first WebKit object is made, and a scheme
 * registered before a page is loaded from it.
 */
#include "platform/web_window_gtk.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <thread>

#include "platform/desktop_identity_gtk.hpp"
#include "platform/downloads_gtk.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/navigation_policy.hpp"

namespace qb::platform {
namespace {

// Calls dropped without an answer stay pending so that the page learns nothing; past this many the
// oldest is ended as a failed load to keep a hostile page from growing memory without bound.
constexpr std::size_t k_max_parked_requests = 64;

// create_window stores the label on the view under this key, and on_scheme_request reads it back
// to tell which window a request came from.
constexpr const char* k_label_key = "qb-window-label";

using UserScriptPtr = std::unique_ptr<WebKitUserScript, GLibDeleter<webkit_user_script_unref>>;

// Runs the task but leaves it allocated: delete_posted frees it once GLib is done with the
// callback.
void run_posted(gpointer data) {
    auto* task = static_cast<std::function<void()>*>(data);
    (*task)();
}

// G_SOURCE_REMOVE makes the callback run once; any other result would have the main loop run the
// task again and again.
gboolean run_posted_once(gpointer data) {
    run_posted(data);
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// Can be called from any thread. GLib runs the task at once, before this returns, when the calling
// thread owns the default context; otherwise the task is queued for the main loop. A caller must
// therefore hold no lock that the task takes, and must have finished with its own state before it
// posts.
void post_to_default_context(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted_once, heap, delete_posted);
}

// A body is read in pieces that grow with what has come, so that a small call takes one small
// read and a large one a few dozen, none of them on the main loop: GIO runs the stream's reads
// off it and hands each piece back to it.
constexpr std::size_t k_first_piece = std::size_t{16} * 1024;
// Pieces follow the size read so far, between the two bounds: 16 KiB, 16 KiB, 32 KiB, 64 KiB and
// so on, doubling the total each time until the pieces stay at 4 MiB.
constexpr std::size_t k_largest_piece = std::size_t{4} * 1024 * 1024;

// One read in flight; owns itself until it ends, on the main loop, where the stream goes too.
class GtkBodyReader {
  public:
    // `read` is what was read already (by a read at once that did not reach the end).
    GtkBodyReader(GObjectPtr<GInputStream> stream, std::size_t limit,
                  std::function<void(BodyRead)> done, BodyRead read)
        : m_stream(std::move(stream)),
          m_limit(limit),
          m_done(std::move(done)),
          m_result(std::move(read)) {}

    // Needs m_result.size to be at most m_limit, or the subtraction below would wrap round.
    // GtkRequestBody::read checks this before the first call, and on_read before each further one.
    void next() {
        // One byte past the limit tells a body at the limit from a longer one.
        const std::size_t wanted = m_limit == SIZE_MAX ? m_limit : m_limit + 1;
        // With a limit of 20000 the first piece is 16384 bytes. If it fills, the second is cut to
        // 20001 - 16384 = 3617, and filling that one too proves the body too long. A limit of
        // SIZE_MAX is used as it is, since adding one would give zero.
        const std::size_t piece = std::min(
            std::clamp(m_result.size, k_first_piece, k_largest_piece), wanted - m_result.size);
        // The stream writes straight into this buffer, so the list must not be touched until
        // on_read is called.
        m_result.pieces.emplace_back(piece);
        g_input_stream_read_all_async(m_stream.get(), m_result.pieces.back().data(), piece,
                                      G_PRIORITY_DEFAULT, nullptr, on_read, this);
    }

  private:
    // Judges one finished read and either starts the next or ends the reader. The stream tries to
    // fill the whole piece, so a piece that comes back short without an error marks the end of the
    // body.
    static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
        auto* reader = static_cast<GtkBodyReader*>(data);
        gsize got = 0;
        GError* raw_error = nullptr;
        const bool read =
            g_input_stream_read_all_finish(G_INPUT_STREAM(source), result, &got, &raw_error)
            != FALSE;
        const GErrorPtr error(raw_error);
        BodyRead& body = reader->m_result;
        SecureBytes& piece = body.pieces.back();
        const std::size_t asked = piece.size();
        // Cuts the piece to what really came. A body that ends just where a piece does needs one
        // more read, which brings nothing and leaves an empty piece at the end of the list.
        piece.resize(got);
        body.size += got;
        if (!read) {
            body.failed = true;
        } else if (body.size > reader->m_limit) {
            body.too_large = true;
        } else if (got == asked) {
            // next() adds to the list of pieces, so the reference to the last one must not be used
            // after this call.
            reader->next();
            return;
        }
        // A body that failed or ran over the limit is handed on without its bytes. Its size still
        // holds the count read, so the flags have to be looked at first.
        if (body.failed || body.too_large) {
            body.pieces.clear();
        }
        reader->finish();
    }

    // Moves the callback and the result into locals, because both would go with the reader. The
    // callback runs last, when the reader and its stream are already released, and no member may
    // be touched after the delete.
    void finish() {
        auto done = std::move(m_done);
        BodyRead body = std::move(m_result);
        delete this;
        done(std::move(body));
    }

    GObjectPtr<GInputStream> m_stream;
    std::size_t m_limit;
    std::function<void(BodyRead)> m_done;
    BodyRead m_result;
};

// Lets a caller try read_now first and fall back to read. What read_now took without reaching the
// end is kept in m_read and becomes the start of the later read, so no byte is lost between the
// two.
class GtkRequestBody final : public RequestBody {
  public:
    explicit GtkRequestBody(GObjectPtr<GInputStream> stream) : m_stream(std::move(stream)) {}

    void read(std::size_t limit, std::function<void(BodyRead)> done) override {
        // Without a stream, as after read_now has returned the whole body, the read ends as
        // failed. An earlier read_now may also have taken more than this limit allows: 101 bytes
        // after read_now(100), then read(50), ends here as too large and keeps GtkBodyReader from
        // starting past its limit.
        if (!m_stream || m_read.size > limit) {
            BodyRead ended;
            ended.failed = !m_stream;
            ended.too_large = m_stream && m_read.size > limit;
            post_to_default_context([done = std::move(done), ended = std::move(ended)]() mutable {
                done(std::move(ended));
            });
            return;
        }
        (new GtkBodyReader(std::move(m_stream), limit, std::move(done), std::move(m_read)))->next();
    }

    // The web view hands over a body held in memory as a pollable stream: reading it without
    // blocking takes what is there, and stops where the rest is not.
    std::optional<BodyRead> read_now(std::size_t most) override {
        // A stream that cannot be read without blocking is left untouched, so that read gets it
        // from its first byte.
        if (!m_stream || !G_IS_POLLABLE_INPUT_STREAM(m_stream.get())) {
            return std::nullopt;
        }
        auto* pollable = G_POLLABLE_INPUT_STREAM(m_stream.get());
        if (g_pollable_input_stream_can_poll(pollable) == FALSE) {
            return std::nullopt;
        }
        // One byte past `most` tells a body of `most` bytes from a longer one.
        while (m_read.size <= most) {
            // The loop condition keeps this size at one or more. A body of exactly 10 bytes with
            // `most` at 10 is read as 10 bytes, then one more byte is asked for and the end is
            // found.
            SecureBytes piece(most + 1 - m_read.size);
            GError* raw_error = nullptr;
            const gssize got = g_pollable_input_stream_read_nonblocking(
                pollable, piece.data(), piece.size(), nullptr, &raw_error);
            const GErrorPtr error(raw_error);
            if (got < 0) {
                // Not there yet, or failed: the reading off the main thread takes it from here
                // and meets the same failure.
                return std::nullopt;
            }
            // Zero means the end of the stream, so m_read now holds the whole body, which is at
            // most `most` bytes long.
            if (got == 0) {
                BodyRead whole = std::move(m_read);
                // Moving from m_read leaves its size count as it was, so it is set back by hand.
                m_read = {};
                m_stream.reset();
                return whole;
            }
            piece.resize(static_cast<std::size_t>(got));
            // The size is added before the move, while the piece still has its bytes.
            m_read.size += piece.size();
            m_read.pieces.push_back(std::move(piece));
        }
        // More than `most` bytes came. They stay in m_read for a later read with a larger limit.
        return std::nullopt;
    }

  private:
    GObjectPtr<GInputStream> m_stream;
    BodyRead m_read;  // what read_now took of a body it did not read to its end
};

// An answer's body while the web view reads it.
struct AnswerBody {
    SecureBytes bytes;
    // May be empty. When set, it gets the storage back once the web view has finished with it.
    std::function<void(SecureBytes)> recycle;
};

// Called by GLib when the last reference to the answer's bytes goes, on whichever thread drops it,
// so `recycle` must not count on the main thread.
void wipe_and_free(gpointer data) {
    auto* body = static_cast<AnswerBody*>(data);
    if (body->recycle) {
        body->recycle(std::move(body->bytes));
    }
    delete body;  // the allocator wipes any storage that is not taken back
}

class GtkWindowSystem;

// Carries one request to its end along one of two paths: respond posts the answer to the main
// loop, or the destructor parks the request there when no answer was given. m_answered picks the
// path, and both give up the one reference held here.
class GtkResponder final : public SchemeResponder {
  public:
    GtkResponder(GtkWindowSystem& system, WebKitURISchemeRequest* request)
        : m_system(system), m_request(gobject_ref(request)) {}
    // The request's reference is always handed to the main thread, never dropped here:
    // responders travel to worker threads with their calls, and WebKit objects must not be
    // finalized there.
    ~GtkResponder() override;
    GtkResponder(const GtkResponder&) = delete;
    GtkResponder& operator=(const GtkResponder&) = delete;

    void respond(SchemeResponse response) override;

  private:
    // The destructor's posted task uses the system as well, so it has to outlive responders that
    // are dropped without an answer.
    GtkWindowSystem& m_system;
    GObjectPtr<WebKitURISchemeRequest> m_request;
    bool m_answered = false;
};

// Turns an answer into a WebKit response without copying the body. Belongs on the main thread,
// where respond posts it.
void finish_request(WebKitURISchemeRequest* request, SchemeResponse response) {
    // On the heap because the bytes must stay put after this function returns: the stream goes on
    // reading them until WebKit lets go of it, and wipe_and_free then ends them.
    auto* owned = new AnswerBody{std::move(response.body), std::move(response.recycle_body)};
    const GBytesPtr bytes(
        g_bytes_new_with_free_func(owned->bytes.data(), owned->bytes.size(), wipe_and_free, owned));
    const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    const GObjectPtr<WebKitURISchemeResponse> answer(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status),
                                          nullptr);
    if (!response.content_type.empty()) {
        webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
    }
    // Made without an owner, and handed to the response further down, which then frees it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // Once a response has headers of its own, the page reads its type from them, not from the
    // response's content type.
    if (!response.content_type.empty()) {
        soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
    }
    // Appending keeps an earlier value of the same name, so a header listed twice is sent twice.
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// A window and its web view, each held by a reference of its own, and the handlers of their
// signals, which go with it.
class GtkWebWindow final : public WebWindow {
  public:
    GtkWebWindow(std::string label, std::string local_origin_prefix, GtkWidget* window,
                 WebKitWebView* view)
        : m_label(std::move(label)),
          m_local_origin_prefix(std::move(local_origin_prefix)),
          m_window_ref(gobject_ref(window)),
          m_view_ref(gobject_ref(view)),
          m_window(window),
          m_view(view) {}

    const std::string& label() const override { return m_label; }
    bool is_visible() const override { return gtk_widget_get_visible(m_window) != FALSE; }
    bool is_focused() const override { return gtk_window_is_active(GTK_WINDOW(m_window)) != FALSE; }
    // The GDK window exists once the widget is realized; before that the window counts as not
    // minimized.
    bool is_minimized() const override {
        GdkWindow* gdk = gtk_widget_get_window(m_window);
        return gdk != nullptr && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
    }
    // GTK measures in logical pixels, and every length and position here is multiplied by the
    // scale factor: a view 800 wide at scale 2 is reported as 1600. The inner size is that of the
    // web view, not of the window around it.
    WindowGeometry geometry() const override {
        WindowGeometry shape;
        const int scale = gtk_widget_get_scale_factor(m_window);
        shape.scale_factor = scale;
        GtkAllocation inner{};
        gtk_widget_get_allocation(GTK_WIDGET(m_view), &inner);
        shape.inner_width = inner.width * scale;
        shape.inner_height = inner.height * scale;
        // Before the window is realized there is no GDK window, and the positions, the outer size
        // and the two states keep their defaults.
        if (GdkWindow* gdk = gtk_widget_get_window(m_window)) {
            GdkRectangle frame{};
            // The frame extents take in the window manager's decorations, while the origin read
            // below is that of the window's content.
            gdk_window_get_frame_extents(gdk, &frame);
            shape.outer_x = frame.x * scale;
            shape.outer_y = frame.y * scale;
            shape.outer_width = frame.width * scale;
            shape.outer_height = frame.height * scale;
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gdk, &x, &y);
            shape.inner_x = x * scale;
            shape.inner_y = y * scale;
            const GdkWindowState state = gdk_window_get_state(gdk);
            shape.maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
            shape.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        }
        return shape;
    }
    // Fire and forget: no callback is passed, so the script's result and its errors are not
    // reported to the caller. The length is given, so the text need not end at a null byte.
    void evaluate_script(const std::string& script) override {
        webkit_web_view_evaluate_javascript(m_view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }

    GtkWidget* widget() const { return m_window; }
    WebKitWebView* view() const { return m_view; }
    const std::string& local_origin_prefix() const { return m_local_origin_prefix; }
    // Ties a signal handler to the life of this object, so a handler may use it as its data.
    void keep_connection(SignalConnection connection) {
        m_connections.push_back(std::move(connection));
    }

  private:
    std::string m_label;
    std::string m_local_origin_prefix;
    // These references keep both widgets valid after GTK has destroyed the window, until the
    // destroy handler erases this object. The raw pointers below borrow from them.
    GObjectPtr<GtkWidget> m_window_ref;
    GObjectPtr<WebKitWebView> m_view_ref;
    GtkWidget* m_window;
    WebKitWebView* m_view;
    // Declared last: disconnected before the references above go.
    std::vector<SignalConnection> m_connections;
};

// The data WebKit passes back with each request of a scheme. Each slot has its own allocation, so
// its address holds when m_schemes grows.
struct SchemeSlot {
    class GtkWindowSystem* system = nullptr;
    SchemeHandler handler;
};

// Ties the web context, the schemes and the windows to one main loop. The maps and lists are used
// without a lock and so belong to the main thread; post and quit can be called from other threads,
// as they go through the default context and an atomic.
class GtkWindowSystem final : public WindowSystem {
  public:
    // The constructing thread is taken to be the main thread, so this must be the one that later
    // calls run.
    explicit GtkWindowSystem(GObjectPtr<WebKitWebContext> context)
        : m_context(std::move(context)), m_main_thread(std::this_thread::get_id()) {}

    ~GtkWindowSystem() override {
        // Destroying a window runs its destroy handler, which erases it from m_windows: walk a
        // list taken out of the map, never the map itself.
        std::vector<GtkWidget*> widgets;
        for (auto& window : m_windows) {
            if (window.second) {
                widgets.push_back(window.second->widget());
            }
        }
        // Each pointer is still good when its turn comes, because the window's object holds a
        // reference until its own destroy handler runs.
        for (GtkWidget* widget : widgets) {
            gtk_widget_destroy(widget);
        }
    }
    GtkWindowSystem(const GtkWindowSystem&) = delete;
    GtkWindowSystem& operator=(const GtkWindowSystem&) = delete;

    void register_scheme(const std::string& scheme, SchemeHandler handler) override {
        auto slot = std::make_unique<SchemeSlot>();
        slot->system = this;
        slot->handler = std::move(handler);
        // No destroy function is passed, since m_schemes owns the slot.
        webkit_web_context_register_uri_scheme(m_context.get(), scheme.c_str(), on_scheme_request,
                                               slot.get(), nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
        // Secure keeps the scheme from counting as mixed content on an https page, and
        // CORS-enabled lets pages make cross-origin requests to it. Both hold for the whole
        // context and thus for each view made with it.
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
        m_schemes.push_back(std::move(slot));
    }

    Result<WebWindow*> create_window(const WindowSpec& spec) override;

    // Blocks until the loop ends, by quit or by the last window closing. In the second case the
    // exit code is still 0 unless quit has set one.
    int run(std::function<void()> on_ready) override {
        post(std::move(on_ready));
        gtk_main();
        return m_exit_code.load();
    }

    void quit(int exit_code) override {
        // Stored before the loop is told to stop, so that run finds it when gtk_main returns.
        m_exit_code.store(exit_code);
        post([] {
            // The loop may have ended already, for instance with the last window, and
            // gtk_main_quit needs a running one.
            if (gtk_main_level() > 0) {
                gtk_main_quit();
            }
        });
    }

    void post(std::function<void()> task) override { post_to_default_context(std::move(task)); }

    WebWindow* find_window(std::string_view label) override {
        const auto found = m_windows.find(label);
        return found == m_windows.end() ? nullptr : found->second.get();
    }

    bool on_main_thread() const override { return std::this_thread::get_id() == m_main_thread; }

    // Holds on to a request that got no answer, so the page goes on waiting for it. At most one
    // leaves for each that comes: with 64 parked, the next makes 65 and the oldest is failed.
    void park(GObjectPtr<WebKitURISchemeRequest> request) {
        m_parked.push_back(std::move(request));
        if (m_parked.size() > k_max_parked_requests) {
            // Taken out of the queue before the pop, so that the reference lasts until the error
            // has been delivered.
            const GObjectPtr<WebKitURISchemeRequest> oldest = std::move(m_parked.front());
            m_parked.pop_front();
            const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "dropped"));
            webkit_uri_scheme_request_finish_error(oldest.get(), error.get());
        }
    }

  private:
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static void on_window_destroyed(GtkWidget* widget, gpointer data);

    GObjectPtr<WebKitWebContext> m_context;
    std::vector<std::unique_ptr<SchemeSlot>> m_schemes;
    // The transparent comparison lets find_window search with a string_view without building a
    // string.
    std::map<std::string, std::unique_ptr<GtkWebWindow>, std::less<>> m_windows;
    std::deque<GObjectPtr<WebKitURISchemeRequest>> m_parked;
    std::atomic<int> m_exit_code{0};
    std::thread::id m_main_thread;
};

GtkResponder::~GtkResponder() {
    if (!m_answered) {
        // The reference crosses as a raw pointer, because std::function needs a closure that can
        // be copied. The task takes ownership again as its first step.
        post_to_default_context([system = &m_system, request = m_request.release()] {
            system->park(GObjectPtr<WebKitURISchemeRequest>(request));
        });
    }
}

// The first answer counts and later ones are ignored. The flag is a plain bool, so a responder
// must not be used by two threads at once.
void GtkResponder::respond(SchemeResponse response) {
    if (m_answered) {
        return;
    }
    m_answered = true;
    post_to_default_context(
        [request = m_request.release(), response = std::move(response)]() mutable {
            const GObjectPtr<WebKitURISchemeRequest> owned(request);
            finish_request(owned.get(), std::move(response));
        });
}

// Copies what the handler needs out of the WebKit request, so that the call can travel to another
// thread without touching WebKit objects there. The handler itself is called here, on the main
// thread, and holds up the loop until it returns.
void GtkWindowSystem::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* slot = static_cast<SchemeSlot*>(data);
    SchemeRequest incoming;
    incoming.uri = webkit_uri_scheme_request_get_uri(request);
    incoming.path = webkit_uri_scheme_request_get_path(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    incoming.method = method != nullptr ? method : "GET";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer out) {
                // Called for each header in turn, so a repeated name gives several entries.
                static_cast<std::vector<Header>*>(out)->emplace_back(name, value);
            },
            &incoming.headers);
    }
    // Without a view, or a label on it, the window label stays empty, and a handler must not take
    // it for a known window.
    if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
        if (const auto* label =
                static_cast<const char*>(g_object_get_data(G_OBJECT(view), k_label_key))) {
            incoming.window_label = label;
        }
        // This is the address of the view's main page, also when a frame inside it made the
        // request.
        if (const char* page = webkit_web_view_get_uri(view)) {
            incoming.page_uri = page;
        }
    }
    auto responder = std::make_unique<GtkResponder>(*slot->system, request);
    // The call returns a reference of our own, which the pointer takes over. A request without a
    // body leaves incoming.body null.
    if (GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request)); body) {
        incoming.body = std::make_unique<GtkRequestBody>(std::move(body));
    }
    // From here the responder belongs to the handler. If it is let go unanswered, its destructor
    // parks the request.
    slot->handler(std::move(incoming), std::move(responder));
}

// TRUE tells WebKit that the decision has been made here; FALSE leaves it to the default handling,
// as for allowed navigations and for responses.
gboolean GtkWindowSystem::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data) {
    const auto* window = static_cast<const GtkWebWindow*>(data);
    // Nothing opens a second window from a page, whatever address it asks for.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* target = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(target);
        // Download links never get here: the host takes them before they navigate. Any other
        // navigation to a blob is refused with the rest.
        if (uri == nullptr || !navigation_allowed(uri, window->local_origin_prefix())) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the entry by its widget, as the signal does not carry the label. Erasing it deletes the
// window's object along with the connection this handler was called through, so nothing of either
// may be used afterwards.
void GtkWindowSystem::on_window_destroyed(GtkWidget* widget, gpointer data) {
    auto* system = static_cast<GtkWindowSystem*>(data);
    for (auto it = system->m_windows.begin(); it != system->m_windows.end(); ++it) {
        if (it->second && it->second->widget() == widget) {
            system->m_windows.erase(it);
            break;
        }
    }
    // The level is checked because the system's destructor also comes through here, when the loop
    // may no longer be running.
    if (system->m_windows.empty() && gtk_main_level() > 0) {
        gtk_main_quit();
    }
}

// Builds the window from the inside out: scripts and settings, the view, the window around it, the
// handlers, and the first load at the very end. The pointer returned belongs to m_windows and is
// good until the window is destroyed.
Result<WebWindow*> GtkWindowSystem::create_window(const WindowSpec& spec) {
    if (m_windows.contains(spec.label)) {
        return fail("a window labelled " + spec.label + " already exists");
    }
    const GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    const std::string allowed = spec.local_origin_prefix + "*";
    const gchar* const allow_list[] = {allowed.c_str(), nullptr};
    // Each script runs in the top frame before the page's own scripts, and not in embedded frames.
    for (const auto& script : spec.page_scripts) {
        const UserScriptPtr user_script(webkit_user_script_new(
            script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
        webkit_user_content_manager_add_script(content.get(), user_script.get());
    }
    const GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
        "enable-developer-extras", spec.developer_tools ? TRUE : FALSE,
        "enable-write-console-messages-to-stdout", FALSE,
        "javascript-can-open-windows-automatically", FALSE,
        "enable-back-forward-navigation-gestures", FALSE, nullptr));
    // Floating until the window takes it.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                              "user-content-manager", content.get(), "settings",
                                              settings.get(), nullptr));
    if (view == nullptr) {
        return fail("the web view could not be created");
    }
    // The view gets a copy of its own, freed with it, as it may outlive the spec. It must be set
    // before the load below, whose requests are told apart by it.
    g_object_set_data_full(G_OBJECT(view), k_label_key, g_strdup(spec.label.c_str()), g_free);
    // Files dropped on the page would otherwise make the web view navigate to them.
    gtk_drag_dest_unset(GTK_WIDGET(view));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    if (spec.icon) {
        set_window_icon(GTK_WINDOW(window), *spec.icon);
    }
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);
    GdkGeometry hints{};
    hints.min_width = spec.min_width;
    hints.min_height = spec.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
    GtkWidget* content_widget = GTK_WIDGET(view);
    if (saves_downloads(m_context.get())) {
        // The widget that comes back is the one to put in the window, and it need not be the view
        // itself.
        content_widget = take_download_links(view, content.get(), spec.local_origin_prefix);
    }
    gtk_container_add(GTK_CONTAINER(window), content_widget);

    auto handle =
        std::make_unique<GtkWebWindow>(spec.label, spec.local_origin_prefix, window, view);
    // The handler's data is the window object, whose address does not change when the handle moves
    // into the map.
    handle->keep_connection(
        SignalConnection(view, "decide-policy", G_CALLBACK(on_decide_policy), handle.get()));
    // The system outlives its windows, and with them this handler.
    handle->keep_connection(
        SignalConnection(window, "destroy", G_CALLBACK(on_window_destroyed), this));
    WebWindow* result = handle.get();
    m_windows[spec.label] = std::move(handle);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    // Loading comes last, so that the navigation policy already covers the first page, and its
    // requests find the label on the view and the window in the map.
    webkit_web_view_load_uri(view, spec.start_uri.c_str());
    return result;
}

}  // namespace

DownloadNoticeState shown_download_notice(const WebWindow& window) {
    // A window of another window system is not a GtkWebWindow, and gets a default notice state.
    const auto* gtk = dynamic_cast<const GtkWebWindow*>(&window);
    return gtk != nullptr ? shown_download_notice(gtk->view()) : DownloadNoticeState{};
}

Result<std::unique_ptr<WindowSystem>> create_gtk_window_system(const WebDataSpec& data,
                                                               const std::string& application_id) {
    // GTK must be running before any WebKit object is made, so nothing else is tried when this
    // fails.
    if (!start_gtk_as(application_id)) {
        return fail("the display could not be opened");
    }
    const GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.data_directory.c_str(), "base-cache-directory",
        data.cache_directory.c_str(), nullptr));
    if (!manager) {
        return fail("the web view's data folder could not be set up");
    }
    GObjectPtr<WebKitWebContext> context(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    if (!context) {
        return fail("the web context could not be created");
    }
    webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Saving needs a folder, a file interface and a way to run blocking work; if one is missing it
    // is not set up. create_window asks the context about this later, so it has to be settled
    // before the first window.
    if (!data.download_directory.empty() && data.download_files != nullptr && data.run_blocking) {
        save_downloads(context.get(), {data.download_directory, data.download_staging_directory,
                                       data.download_files, data.run_blocking});
    }
    return std::unique_ptr<WindowSystem>(new GtkWindowSystem(std::move(context)));
}

}  // namespace qb::platform
