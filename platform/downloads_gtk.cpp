#include "platform/downloads_gtk.hpp"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "platform/download_store.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/unique_fd.hpp"

namespace qb::platform {
namespace {

constexpr const char* k_folders_key = "qb-download-folders";
constexpr const char* k_job_key = "qb-download-job";
constexpr const char* k_staged_name = "download";

struct DownloadJob {
    const DownloadFolders* folders = nullptr;
    std::string suggested;
    std::string staging_folder;  // empty until the destination is chosen
    bool failed = false;
};

void remove_staging(const std::string& staging_folder) {
    if (staging_folder.empty()) {
        return;
    }
    g_unlink((staging_folder + "/" + k_staged_name).c_str());
    g_rmdir(staging_folder.c_str());
}

// Off the main thread: a large download would otherwise hold up the window while it is copied.
void store_staged(std::string target, std::string suggested, std::string staging_folder) {
    std::thread([target = std::move(target), suggested = std::move(suggested),
                 staging_folder = std::move(staging_folder)] {
        const std::string staged = staging_folder + "/" + k_staged_name;
        UniqueFd file(::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (file && g_mkdir_with_parents(target.c_str(), 0755) == 0) {
            // A download that cannot be stored is dropped; the page has no way to hear of it.
            (void)store_download(system_save_files(), target, suggested, file.get());
        }
        file.reset();
        remove_staging(staging_folder);
    }).detach();
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    job->suggested = suggested != nullptr ? suggested : "";
    if (g_mkdir_with_parents(job->folders->staging_root.c_str(), 0700) == 0) {
        std::string pattern = job->folders->staging_root + "/XXXXXX";
        if (g_mkdtemp_full(pattern.data(), 0700) != nullptr) {
            job->staging_folder = pattern;
        }
    }
    if (job->staging_folder.empty()) {
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::string staged = job->staging_folder + "/" + k_staged_name;
    const GCharPtr uri(g_filename_to_uri(staged.c_str(), nullptr, nullptr));
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_failed(WebKitDownload* /*download*/, GError* /*error*/, gpointer data) {
    static_cast<DownloadJob*>(data)->failed = true;
}

// Runs after a failure as well; only a download that did not fail is stored.
void on_finished(WebKitDownload* /*download*/, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    if (job->failed) {
        remove_staging(job->staging_folder);
    } else if (!job->staging_folder.empty()) {
        store_staged(job->folders->target, job->suggested, job->staging_folder);
    }
    job->staging_folder.clear();
}

void on_download_started(WebKitWebContext* context, WebKitDownload* download, gpointer /*data*/) {
    auto* folders =
        static_cast<const DownloadFolders*>(g_object_get_data(G_OBJECT(context), k_folders_key));
    auto* job = new DownloadJob{folders};
    // The job lives as long as the download, and so do the handlers that use it: they go with
    // the download, so no owner of theirs has to disconnect them.
    g_object_set_data_full(G_OBJECT(download), k_job_key, job,
                           [](gpointer owned) { delete static_cast<DownloadJob*>(owned); });
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), job);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), job);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), job);
}

}  // namespace

void save_downloads(WebKitWebContext* context, DownloadFolders folders) {
    g_object_set_data_full(G_OBJECT(context), k_folders_key,
                           new DownloadFolders(std::move(folders)),
                           [](gpointer owned) { delete static_cast<DownloadFolders*>(owned); });
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace qb::platform
