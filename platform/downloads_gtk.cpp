#include "platform/downloads_gtk.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "platform/download_names.hpp"
#include "platform/download_staging.hpp"
#include "platform/download_store.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/link_opener.hpp"
#include "platform/navigation_policy.hpp"
#include "platform/unique_fd.hpp"

namespace qb::platform {
namespace {

constexpr const char* k_folders_key = "qb-download-folders";
constexpr const char* k_job_key = "qb-download-job";
constexpr const char* k_notice_key = "qb-download-notice";
constexpr const char* k_staged_name = "download";
constexpr const char* k_world = "qb-downloads";
constexpr const char* k_channel = "qbDownloadLink";
constexpr int k_response_open_folder = 1;

// Runs in its own script world: the page can neither see the channel nor change the functions
// this uses. A download link's click is taken at the window, before any handler of the page, and
// never becomes a navigation: navigations that follow each other in one task cancel each other.
constexpr const char* k_link_script = R"js((function () {
  var channel = window.webkit.messageHandlers.qbDownloadLink;
  var own = "blob:" + location.origin + "/";
  window.addEventListener("click", function (event) {
    var target = event.target;
    var link = target && target.closest ? target.closest("a[download]") : null;
    if (!link || typeof link.href !== "string" || link.href.indexOf(own) !== 0) return;
    event.preventDefault();
    channel.postMessage([link.href, link.getAttribute("download") || ""]);
  }, true);
})();)js";

struct HostedDownloads {
    DownloadFolders folders;
    std::optional<DownloadStaging> staging;
};

// What the window says about one download.
struct Outcome {
    bool saved = false;
    std::string name;  // as saved, or the suggested name's base when not saved
    std::string folder;
    DownloadProblem problem = DownloadProblem::NotFetched;
};

// Referenced by the view: the widgets are held, since the window may be destroyed first.
struct Notice {
    GObjectPtr<GtkWidget> bar;
    GObjectPtr<GtkWidget> label;
    GObjectPtr<GtkWidget> open_folder;
    std::string folder;
    const HostedDownloads* hosted = nullptr;
    gulong response_handler = 0;

    Notice() = default;
    ~Notice() {
        if (bar && response_handler != 0) {
            g_signal_handler_disconnect(bar.get(), response_handler);
        }
    }
    Notice(const Notice&) = delete;
    Notice& operator=(const Notice&) = delete;
};

struct DownloadJob {
    const HostedDownloads* hosted = nullptr;
    std::string suggested;
    std::string staging_folder;  // empty until the destination is chosen
    bool failed = false;
    GWeakRef view{};  // where the outcome is told, if it is still there

    DownloadJob(const HostedDownloads* owner, std::string name, WebKitWebView* teller)
        : hosted(owner), suggested(std::move(name)) {
        g_weak_ref_init(&view, teller);
    }
    ~DownloadJob() { g_weak_ref_clear(&view); }
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;
};

std::string reason_text(DownloadProblem problem) {
    switch (problem) {
        case DownloadProblem::NotFetched:
            return "下载未能完成。";
        case DownloadProblem::NoFolder:
            return "下载文件夹不存在，也无法创建。";
        case DownloadProblem::NotAFolder:
            return "下载文件夹的位置上是一个文件，不是文件夹。";
        case DownloadProblem::ReadOnly:
            return "下载文件夹不可写入。";
        case DownloadProblem::Full:
            return "磁盘空间不足。";
        case DownloadProblem::NamesTaken:
            return "下载文件夹中同名的文件太多。";
        case DownloadProblem::NotWritten:
            break;
    }
    return "文件未能写入下载文件夹。";
}

std::string notice_text(const Outcome& outcome) {
    if (outcome.saved) {
        return "已将“" + outcome.name + "”保存到 " + outcome.folder;
    }
    return "未能保存“" + outcome.name + "”：" + reason_text(outcome.problem);
}

void open_folder(const HostedDownloads& hosted, const std::string& folder) {
    const GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
    if (!uri) {
        return;
    }
    // The handler may take a while to start; the window goes on meanwhile.
    hosted.folders.run_blocking(
        [uri = std::string(uri.get())] { (void)make_desktop_link_opener()->open(uri); });
}

void on_notice_response(GtkInfoBar* bar, gint response, gpointer data) {
    const auto* notice = static_cast<const Notice*>(data);
    if (response == k_response_open_folder && notice->hosted != nullptr) {
        open_folder(*notice->hosted, notice->folder);
    }
    gtk_widget_hide(GTK_WIDGET(bar));
}

// The bar's own close button shows only an icon, which a screen reader would name with nothing:
// it is given the word it stands for. The bar keeps it among its internal children.
void name_buttons_in(GtkWidget* widget, gpointer open_folder) {
    if (GTK_IS_BUTTON(widget) && widget != open_folder) {
        atk_object_set_name(gtk_widget_get_accessible(widget), "关闭");
        gtk_widget_set_tooltip_text(widget, "关闭");
    } else if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(GTK_CONTAINER(widget), name_buttons_in, open_folder);
    }
}

void name_close_button(GtkWidget* bar, GtkWidget* open_folder) {
    gtk_container_forall(GTK_CONTAINER(bar), name_buttons_in, open_folder);
}

void show_outcome(WebKitWebView* view, const Outcome& outcome) {
    auto* notice = static_cast<Notice*>(g_object_get_data(G_OBJECT(view), k_notice_key));
    if (notice == nullptr) {
        return;
    }
    notice->folder = outcome.folder;
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice->bar.get()),
                                  outcome.saved ? GTK_MESSAGE_INFO : GTK_MESSAGE_ERROR);
    gtk_label_set_text(GTK_LABEL(notice->label.get()), notice_text(outcome).c_str());
    gtk_widget_set_visible(notice->open_folder.get(), outcome.saved ? TRUE : FALSE);
    gtk_widget_show(notice->bar.get());
}

// A weak reference of its own to what `from` refers to. Main thread: the strong reference taken
// for the copy may be the last one.
GWeakRef* weak_copy(GWeakRef& from) {
    auto* copy = new GWeakRef{};
    auto* held = static_cast<GObject*>(g_weak_ref_get(&from));
    g_weak_ref_init(copy, held);
    if (held != nullptr) {
        g_object_unref(held);
    }
    return copy;
}

struct PostedOutcome {
    GWeakRef* view = nullptr;
    Outcome outcome;
};

// From any thread: the view is told on the main thread, if it is still there, where `view` (from
// `weak_copy`) is also let go.
void tell(GWeakRef* view, Outcome outcome) {
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) {
            auto* told = static_cast<PostedOutcome*>(data);
            if (auto* held = static_cast<GObject*>(g_weak_ref_get(told->view))) {
                show_outcome(WEBKIT_WEB_VIEW(held), told->outcome);
                g_object_unref(held);
            }
            return G_SOURCE_REMOVE;
        },
        new PostedOutcome{view, std::move(outcome)},
        [](gpointer data) {
            auto* told = static_cast<PostedOutcome*>(data);
            g_weak_ref_clear(told->view);
            delete told->view;
            delete told;
        });
}

void remove_staging(const std::string& staging_folder) {
    if (staging_folder.empty()) {
        return;
    }
    g_unlink((staging_folder + "/" + k_staged_name).c_str());
    g_rmdir(staging_folder.c_str());
}

Outcome store_file(SaveFileSystem& files, const std::string& target, const std::string& suggested,
                   int file) {
    Outcome outcome;
    outcome.name = download_base_name(suggested);
    outcome.folder = target;
    struct stat status {};
    const std::uint64_t size =
        ::fstat(file, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    if (g_mkdir_with_parents(target.c_str(), 0755) == 0) {
        auto stored = store_download(files, target, suggested, file);
        if (stored) {
            outcome.saved = true;
            outcome.name = std::move(stored).value();
            return outcome;
        }
    }
    outcome.problem = why_not_stored(target, suggested, size);
    return outcome;
}

// Off the main thread: a large download would otherwise hold up the window while it is copied.
void store_staged(DownloadJob& job) {
    job.hosted->folders.run_blocking(
        [files = job.hosted->folders.files, target = job.hosted->folders.target,
         suggested = job.suggested, staging_folder = job.staging_folder,
         view = weak_copy(job.view)] {
            const std::string staged = staging_folder + "/" + k_staged_name;
            UniqueFd file(::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            Outcome outcome;
            if (file) {
                outcome = store_file(*files, target, suggested, file.get());
            } else {
                outcome.name = download_base_name(suggested);
            }
            file.reset();
            remove_staging(staging_folder);
            tell(view, std::move(outcome));
        });
}

DownloadJob* job_of(WebKitDownload* download) {
    return static_cast<DownloadJob*>(g_object_get_data(G_OBJECT(download), k_job_key));
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* /*suggested*/,
                               gpointer /*data*/) {
    DownloadJob* job = job_of(download);
    // Only the downloads the host started itself from a download link are saved.
    if (job == nullptr || !job->hosted->staging) {
        webkit_download_cancel(download);
        return TRUE;
    }
    std::string pattern = job->hosted->staging->folder() + "/XXXXXX";
    if (g_mkdtemp_full(pattern.data(), 0700) != nullptr) {
        job->staging_folder = pattern;
    }
    const std::string staged = job->staging_folder + "/" + k_staged_name;
    const GCharPtr uri(job->staging_folder.empty()
                           ? nullptr
                           : g_filename_to_uri(staged.c_str(), nullptr, nullptr));
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_failed(WebKitDownload* download, GError* /*error*/, gpointer /*data*/) {
    if (DownloadJob* job = job_of(download)) {
        job->failed = true;
    }
}

// Runs after a failure as well; only a download that did not fail is stored.
void on_finished(WebKitDownload* download, gpointer /*data*/) {
    DownloadJob* job = job_of(download);
    if (job == nullptr) {
        return;
    }
    if (job->failed || job->staging_folder.empty()) {
        remove_staging(job->staging_folder);
        Outcome outcome;
        outcome.name = download_base_name(job->suggested);
        outcome.folder = job->hosted->folders.target;
        tell(weak_copy(job->view), std::move(outcome));
    } else {
        store_staged(*job);
    }
    job->staging_folder.clear();
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download,
                         gpointer /*data*/) {
    // The handlers go with the download, so no owner of theirs has to disconnect them.
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

std::optional<std::string> string_at(JSCValue* array, guint index) {
    const GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(array, index));
    if (!item || !jsc_value_is_string(item.get())) {
        return std::nullopt;
    }
    const GCharPtr text(jsc_value_to_string(item.get()));
    return std::string(text ? text.get() : "");
}

constexpr const char* k_links_key = "qb-download-links";

struct LinkTaker {
    WebKitWebView* view = nullptr;  // the taker goes with the view
    std::string local_origin_prefix;
};

void on_download_link(WebKitUserContentManager* /*content*/, WebKitJavascriptResult* result,
                      gpointer data) {
    const auto* taker =
        static_cast<const LinkTaker*>(g_object_get_data(G_OBJECT(data), k_links_key));
    if (taker == nullptr) {
        return;
    }
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_array(message)) {
        return;
    }
    const auto href = string_at(message, 0);
    const auto suggested = string_at(message, 1);
    if (!href || !suggested || !saved_as_download(*href, taker->local_origin_prefix)) {
        return;
    }
    WebKitWebContext* context = webkit_web_view_get_context(taker->view);
    const auto* hosted =
        static_cast<const HostedDownloads*>(g_object_get_data(G_OBJECT(context), k_folders_key));
    if (hosted == nullptr) {
        return;
    }
    const GObjectPtr<WebKitDownload> download(
        webkit_web_view_download_uri(taker->view, href->c_str()));
    if (!download) {
        return;
    }
    // Its destination is asked for only once the answer has begun, after this has returned.
    g_object_set_data_full(G_OBJECT(download.get()), k_job_key,
                           new DownloadJob(hosted, *suggested, taker->view),
                           [](gpointer owned) { delete static_cast<DownloadJob*>(owned); });
}

}  // namespace

void save_downloads(WebKitWebContext* context, DownloadFolders folders) {
    auto* hosted = new HostedDownloads{std::move(folders), std::nullopt};
    // Without a staging folder every download fails, and the window says so.
    if (auto claimed = claim_download_staging(hosted->folders.staging_root)) {
        hosted->staging.emplace(std::move(claimed).value());
    }
    g_object_set_data_full(G_OBJECT(context), k_folders_key, hosted,
                           [](gpointer owned) { delete static_cast<HostedDownloads*>(owned); });
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

bool saves_downloads(WebKitWebContext* context) {
    return g_object_get_data(G_OBJECT(context), k_folders_key) != nullptr;
}

GtkWidget* take_download_links(WebKitWebView* view, WebKitUserContentManager* content,
                               const std::string& local_origin_prefix) {
    const std::string allowed = local_origin_prefix + "*";
    const gchar* const allow_list[] = {allowed.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new_for_world(
        k_link_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, k_world, allow_list, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    auto* taker = new LinkTaker{view, local_origin_prefix};
    g_object_set_data_full(G_OBJECT(view), k_links_key, taker,
                           [](gpointer owned) { delete static_cast<LinkTaker*>(owned); });
    const std::string signal = std::string("script-message-received::") + k_channel;
    // The content manager lives as long as the view that holds it, and the taker with the view.
    g_signal_connect_object(content, signal.c_str(), G_CALLBACK(on_download_link), view,
                            G_CONNECT_DEFAULT);
    webkit_user_content_manager_register_script_message_handler_in_world(content, k_channel,
                                                                         k_world);

    auto* notice = new Notice();
    notice->hosted = static_cast<const HostedDownloads*>(
        g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), k_folders_key));
    GtkWidget* bar = gtk_info_bar_new();
    notice->bar = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref(bar)));
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    GtkWidget* label = gtk_label_new("");
    notice->label = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref(label)));
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    gtk_widget_show(label);
    GtkWidget* open =
        gtk_info_bar_add_button(GTK_INFO_BAR(bar), "打开文件夹", k_response_open_folder);
    notice->open_folder = GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref(open)));
    name_close_button(bar, open);
    notice->response_handler =
        g_signal_connect(bar, "response", G_CALLBACK(on_notice_response), notice);
    // Hidden until a download has something to tell; showing the window does not show it.
    gtk_widget_set_no_show_all(bar, TRUE);
    g_object_set_data_full(G_OBJECT(view), k_notice_key, notice,
                           [](gpointer owned) { delete static_cast<Notice*>(owned); });

    GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(holder), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(holder), GTK_WIDGET(view), TRUE, TRUE, 0);
    return holder;
}

DownloadNoticeState shown_download_notice(WebKitWebView* view) {
    DownloadNoticeState state;
    const auto* notice =
        static_cast<const Notice*>(g_object_get_data(G_OBJECT(view), k_notice_key));
    if (notice == nullptr || gtk_widget_get_mapped(notice->bar.get()) == FALSE) {
        return state;
    }
    state.shown = true;
    state.text = gtk_label_get_text(GTK_LABEL(notice->label.get()));
    state.offers_folder = gtk_widget_get_visible(notice->open_folder.get()) != FALSE;
    return state;
}

}  // namespace qb::platform
