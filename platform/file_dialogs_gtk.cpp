// The GTK file dialogs. GTK is single-threaded: every dialog is created, answered and destroyed
// on the main loop, without a nested loop of its own, and its answer reaches the waiting task
// through the reply. GTK's own question about an existing file is off: a save target must be a
// new file, and the broker checks that itself.
#include <gtk/gtk.h>

#include <cctype>
#include <functional>
#include <memory>

#include "platform/file_dialogs.hpp"
#include "platform/gobject_ptr.hpp"

namespace qb::platform {
namespace {

// The window system marks each web view with its window's label under this key.
constexpr const char* k_label_key = "qb-window-label";

// All that one dialog needs, shared by the task that opens it, its two signal handlers and the
// session that closes it. Once show() has handed it over, its fields are used only on the main
// loop, so they need no lock.
struct DialogJob {
    FileDialogRequest request;
    std::optional<DialogReply> reply;
    GtkWidget* dialog = nullptr;
    bool closed = false;
};

using SharedJob = std::shared_ptr<DialogJob>;

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// Runs the task under the default main context: before this returns when the caller owns or can
// acquire that context, otherwise queued for the main loop. The heap copy carries the function
// through GLib's untyped pointer; delete_task frees it after the run, and with it the task's share
// of the job.
void on_main_loop(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, heap, delete_task);
}

// Each signal connection owns a heap SharedJob of its own, freed here when GLib drops the
// connection's closure, so the job outlives the handlers that use it.
void delete_job(gpointer data, GClosure* /*closure*/) {
    delete static_cast<SharedJob*>(data);
}

// Null when no window carries the label; the dialog then opens without a parent.
GtkWindow* find_parent(const std::string& label) {
    GtkWindow* parent = nullptr;
    const GListPtr toplevels(gtk_window_list_toplevels());
    for (GList* item = toplevels.get(); item != nullptr && parent == nullptr; item = item->next) {
        if (!GTK_IS_WINDOW(item->data) || GTK_IS_DIALOG(item->data)) {
            continue;
        }
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        if (child == nullptr) {
            continue;
        }
        const auto* marked =
            static_cast<const char*>(g_object_get_data(G_OBJECT(child), k_label_key));
        if (marked != nullptr && label == marked) {
            parent = GTK_WINDOW(item->data);
        }
    }
    return parent;
}

// "pdf" becomes "*.[pP][dD][fF]", so that the filter ignores the letter case of the name.
std::string case_blind_pattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const char c : extension) {
        // std::isalpha is undefined for a negative char, hence the cast. Anything but a letter
        // goes in unchanged: "mp3" gives "*.[mM][pP]3".
        const auto b = static_cast<unsigned char>(c);
        if (std::isalpha(b) != 0) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(b));
            pattern += static_cast<char>(std::toupper(b));
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

DialogAnswer collect_answer(GtkFileChooser* chooser, gint response) {
    DialogAnswer answer;
    // Every response but the accept button counts as a cancellation, including the one GTK sends
    // when the user closes the window or presses Escape.
    if (response != GTK_RESPONSE_ACCEPT) {
        answer.cancelled = true;
        return answer;
    }
    const GObjectListPtr files(gtk_file_chooser_get_files(chooser));
    for (GSList* item = files.get(); item != nullptr; item = item->next) {
        auto* file = static_cast<GFile*>(item->data);
        DialogLocation location;
        if (const GCharPtr path(g_file_get_path(file)); path) {
            location.kind = DialogLocation::Kind::Path;
            location.text = path.get();
        } else {
            const GCharPtr uri(g_file_get_uri(file));
            location.kind = DialogLocation::Kind::Url;
            location.text = uri ? uri.get() : "";
        }
        answer.locations.push_back(std::move(location));
    }
    return answer;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    DialogJob& job = **static_cast<SharedJob*>(data);
    // Read first, while the chooser still exists.
    DialogAnswer answer = collect_answer(GTK_FILE_CHOOSER(dialog), response);
    if (job.reply) {
        // The reply leaves the job before it is delivered; reset() is needed because a moved-from
        // optional still counts as filled. The destroy below runs on_destroy, which then finds no
        // reply to drop.
        DialogReply reply = std::move(*job.reply);
        job.reply.reset();
        reply.deliver(std::move(answer));
    }
    job.dialog = nullptr;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Reached through on_response, through close_dialog, or when the parent window goes and takes the
// dialog along. Clearing the pointer keeps a later close_dialog from destroying a widget that is
// gone.
void on_destroy(GtkWidget* /*dialog*/, gpointer data) {
    DialogJob& job = **static_cast<SharedJob*>(data);
    job.dialog = nullptr;
    job.reply.reset();  // destroyed before it answered: no answer
}

void open_dialog(const SharedJob& job) {
    // A close can overtake the opening: a show() from another thread queues it, while a close from
    // the main thread runs at once. Dropping the reply tells the caller that no answer will come.
    if (job->closed) {
        job->reply.reset();
        return;
    }
    const FileDialogRequest& request = job->request;
    const bool save = request.mode == DialogMode::SaveFile;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), find_parent(request.parent_label),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
        save ? g_dgettext("gtk30", "_Save") : g_dgettext("gtk30", "_Open"), GTK_RESPONSE_ACCEPT,
        nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
    if (save) {
        gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    } else {
        gtk_file_chooser_set_select_multiple(chooser, TRUE);
    }
    // The filter starts with a floating reference that the chooser takes over when it is added, so
    // there is nothing to release here.
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    for (const auto& extension : request.extensions) {
        gtk_file_filter_add_pattern(filter, case_blind_pattern(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
    job->dialog = dialog;
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response), new SharedJob(job),
                          delete_job, GConnectFlags{});
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), new SharedJob(job), delete_job,
                          GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

// Destroying an open dialog runs on_destroy, which drops the unanswered reply. After an answer the
// pointer is already null and only the flag changes; the flag matters to an open_dialog that is
// still queued.
void close_dialog(DialogJob& job) {
    job.closed = true;
    if (GtkWidget* dialog = std::exchange(job.dialog, nullptr)) {
        gtk_widget_destroy(dialog);
    }
}

class GtkFileDialogs final : public FileDialogs {
  public:
    DialogSession show(FileDialogRequest request, DialogReply reply) override {
        auto job = std::make_shared<DialogJob>();
        job->request = std::move(request);
        // A reply can only be moved, but std::function needs captures it can copy, so the tasks
        // share the job by pointer.
        job->reply.emplace(std::move(reply));
        on_main_loop([job] { open_dialog(job); });
        // The session holds the job too, so a close long after the dialog has gone still finds a
        // valid flag and pointer.
        return DialogSession([job] { on_main_loop([job] { close_dialog(*job); }); });
    }
};

}  // namespace

std::shared_ptr<FileDialogs> system_file_dialogs() {
    static const auto dialogs = std::make_shared<GtkFileDialogs>();
    return dialogs;
}

}  // namespace qb::platform
