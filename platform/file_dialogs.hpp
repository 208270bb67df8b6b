// The system's open and save file dialogs. A dialog is shown for one request and answers once:
// the chosen locations, a cancellation by the user, or nothing at all when it ends without an
// answer. The caller can close it early (the page cancelled, the deadline passed); a late answer
// then goes nowhere. `system_file_dialogs()` gives the GTK dialogs; tests script their own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qb::platform {

enum class DialogMode { SaveFile, OpenFiles };

struct FileDialogRequest {
    DialogMode mode = DialogMode::SaveFile;
    std::string parent_label;  // the window the dialog belongs to
    std::string title;
    std::string suggested_name;  // save dialogs only
    std::string filter_name;
    std::vector<std::string> extensions;  // without the dot
};

// One chosen location: a local path, or a URL where the system has no path for it.
struct DialogLocation {
    enum class Kind { Path, Url };
    Kind kind = Kind::Path;
    std::string text;
};

struct DialogAnswer {
    bool cancelled = false;
    std::vector<DialogLocation> locations;
};

// The one way a dialog answers: deliver() once, or be dropped unanswered, which reports that the
// dialog ended without an answer. Movable, so that it can travel to the thread that shows the
// dialog.
class DialogReply {
  public:
    using Sink = std::function<void(std::optional<DialogAnswer>)>;
    explicit DialogReply(Sink sink) : m_sink(std::move(sink)) {}
    ~DialogReply() { finish(std::nullopt); }
    DialogReply(DialogReply&& other) noexcept : m_sink(std::exchange(other.m_sink, nullptr)) {}
    DialogReply& operator=(DialogReply&& other) noexcept {
        if (this != &other) {
            finish(std::nullopt);
            m_sink = std::exchange(other.m_sink, nullptr);
        }
        return *this;
    }
    DialogReply(const DialogReply&) = delete;
    DialogReply& operator=(const DialogReply&) = delete;

    void deliver(DialogAnswer answer) { finish(std::move(answer)); }

  private:
    void finish(std::optional<DialogAnswer> answer) {
        if (m_sink) {
            std::exchange(m_sink, nullptr)(std::move(answer));
        }
    }

    Sink m_sink;
};

// The shown dialog, from the caller's side. Closing it (or dropping this) takes the dialog off
// the screen if it is still open; closing one that has answered does nothing.
class DialogSession {
  public:
    DialogSession() = default;
    explicit DialogSession(std::function<void()> close) : m_close(std::move(close)) {}
    ~DialogSession() { close(); }
    DialogSession(DialogSession&& other) noexcept
        : m_close(std::exchange(other.m_close, nullptr)) {}
    DialogSession& operator=(DialogSession&& other) noexcept {
        if (this != &other) {
            close();
            m_close = std::exchange(other.m_close, nullptr);
        }
        return *this;
    }
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;

    void close() {
        if (m_close) {
            std::exchange(m_close, nullptr)();
        }
    }

  private:
    std::function<void()> m_close;
};

class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // Any thread. The answer may arrive on any thread, also before this returns.
    virtual DialogSession show(FileDialogRequest request, DialogReply reply) = 0;
};

// The GTK dialogs, shown from the main loop; GTK must have been started by the window system.
std::shared_ptr<FileDialogs> system_file_dialogs();

}  // namespace qb::platform
