// The downloads of the application's pages: only a click on a download link (an `a` element
// with a `download` attribute) of one of the page's own blobs. A script of the host's own, in a
// script world the page cannot reach, takes each such click before the page navigates and hands
// it to the host, which has WebKit fetch it into this instance's private staging folder; once
// complete it is stored in the user's download folder by `store_download`. Every other
// navigation to a blob stays refused by the navigation rule, a page never picks the folder, and
// nothing partial is ever seen there. The window then says what was saved where, or why not.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/download_notice.hpp"
#include "platform/save_files.hpp"

namespace qb::platform {

struct DownloadFolders {
    std::string target;        // the user's download folder
    std::string staging_root;  // private to the user; each instance stages in a folder of its own
    SaveFileSystem* files = nullptr;  // what a download is stored through
    // Where the work that may block runs (storing a download, opening its folder).
    std::function<void(std::function<void()>)> run_blocking;
};

// Once, at start, for every download of `context` from now on, as long as the context lives.
// Cleans what instances that have ended left in the staging folder.
void save_downloads(WebKitWebContext* context, DownloadFolders folders);

// Whether `save_downloads` was called for `context`.
bool saves_downloads(WebKitWebContext* context);

// Takes the download links of the pages of `view` (of the origin `local_origin_prefix`) and
// answers the widget to put in the window in place of the view: the view, and above it the
// notice that tells of each download.
GtkWidget* take_download_links(WebKitWebView* view, WebKitUserContentManager* content,
                               const std::string& local_origin_prefix);

// The notice of `view` as the window shows it now. Main thread.
DownloadNoticeState shown_download_notice(WebKitWebView* view);

}  // namespace qb::platform
