// The window-and-web-view seam. A WindowSystem owns the event loop of the main thread, the
// custom URI schemes that serve the page and carry its calls, and the windows. The WebKitGTK
// implementation is the real one; the headless one drives the same interface without a display
// so that the whole command pipeline runs under ctest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/secure.hpp"

namespace qb::platform {

class SaveFileSystem;

using Header = std::pair<std::string, std::string>;

// What reading a request's body gave: its bytes in the order they came, split where the reads
// ended (joining them is left to whoever parses them, off the main thread).
struct BodyRead {
    std::vector<SecureBytes> pieces;
    std::size_t size = 0;
    // The body is longer than the reader's limit: reading stopped there, `pieces` is empty.
    bool too_large = false;
    // The body could not be read.
    bool failed = false;
};

// The body of a scheme request, not read until its handler asks for it, so that a request the
// handler refuses from its head alone is never read, and a large body never holds the main
// thread.
class RequestBody {
  public:
    virtual ~RequestBody() = default;
    // Main thread, at most once. Reads the whole body, but never more than `limit` bytes, without
    // blocking the calling thread; `done` runs once, later (never inside this call), on any
    // thread.
    virtual void read(std::size_t limit, std::function<void(BodyRead)> done) = 0;
    // Main thread, before read(): the whole body when it is at hand at once and no longer than
    // `most` bytes, so that a small call needs no trip off the main thread and back; otherwise
    // nothing, and read() still gives the whole body.
    virtual std::optional<BodyRead> read_now(std::size_t most) = 0;
};

// One request that a page made to one of the registered schemes.
struct SchemeRequest {
    std::string uri;
    std::string path;  // the URI's path, still percent-encoded
    std::string method;
    std::vector<Header> headers;
    // Null for a request without a body. Dropped on the main thread when it is not read.
    std::unique_ptr<RequestBody> body;
    std::string window_label;  // the window whose page made the request; empty when unknown
    std::string page_uri;      // the address of the page in that window at the time
};

struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::vector<Header> headers;
    SecureBytes body;  // wiped as soon as the web view has taken its copy
    // When set, takes the body back (on any thread) once the web view has taken its copy, so
    // that its storage is used again; it wipes it before that.
    std::function<void(SecureBytes)> recycle_body;
};

// Answers one scheme request. May be called from any thread, at most once; a responder that is
// destroyed unanswered leaves the request pending (that is how a call is dropped).
class SchemeResponder {
  public:
    virtual ~SchemeResponder() = default;
    virtual void respond(SchemeResponse response) = 0;
};

// Runs on the main thread for every request to the scheme.
using SchemeHandler = std::function<void(SchemeRequest, std::unique_ptr<SchemeResponder>)>;

// Rows of 8-bit red, green, blue and alpha, not premultiplied, without padding.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct WindowSpec {
    std::string label;
    std::string title;
    std::optional<RgbaImage> icon;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::string start_uri;
    // Navigations are allowed only to addresses that start with this prefix.
    std::string local_origin_prefix;
    // Scripts injected at document start into every page of the local origin, in order.
    std::vector<std::string> page_scripts;
    bool developer_tools = false;
};

// Where a window is and how large, in physical pixels.
struct WindowGeometry {
    int inner_width = 0;
    int inner_height = 0;
    int outer_width = 0;
    int outer_height = 0;
    int inner_x = 0;
    int inner_y = 0;
    int outer_x = 0;
    int outer_y = 0;
    double scale_factor = 1.0;
    bool maximized = false;
    bool fullscreen = false;
};

// Window queries and scripts run on the main thread only.
class WebWindow {
  public:
    virtual ~WebWindow() = default;
    virtual const std::string& label() const = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_focused() const = 0;
    virtual bool is_minimized() const = 0;
    virtual WindowGeometry geometry() const = 0;
    virtual void evaluate_script(const std::string& script) = 0;
};

struct WebDataSpec {
    // Where the web view keeps local storage and caches; it persists across launches.
    std::string data_directory;
    std::string cache_directory;
    // Where the page's downloads are saved, and the private folder they are fetched into first.
    std::string download_directory;
    std::string download_staging_directory;
    // What the downloads are stored through, and where their work that may block (the copy into
    // the download folder, starting the folder's handler) runs: never on the main thread. Both
    // are handed in by the program; without them no download is saved.
    SaveFileSystem* download_files = nullptr;
    std::function<void(std::function<void()>)> run_blocking;
};

class WindowSystem {
  public:
    virtual ~WindowSystem() = default;

    // Registers a scheme that is secure and CORS-enabled for the application's pages. Only
    // before the first window.
    virtual void register_scheme(const std::string& scheme, SchemeHandler handler) = 0;

    // Main thread, inside the running loop.
    virtual Result<WebWindow*> create_window(const WindowSpec& spec) = 0;
    // Main thread. Nothing once the window has been destroyed (closed by the user, say).
    virtual WebWindow* find_window(std::string_view label) = 0;

    // Runs the event loop on the calling thread; `on_ready` runs once the loop is running. Returns
    // the loop's exit code once the last window has closed or quit() was called.
    virtual int run(std::function<void()> on_ready) = 0;

    // Thread-safe.
    virtual void quit(int exit_code) = 0;
    virtual void post(std::function<void()> task) = 0;
    virtual bool on_main_thread() const = 0;
};

}  // namespace qb::platform
