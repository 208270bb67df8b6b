// The downloads of the application's pages (a link with a `download` attribute): WebKit fetches
// each into a private staging folder, and once it has finished it is stored in the user's download
// folder by `store_download`. A page never picks the folder, and nothing partial is ever seen
// there.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace qb::platform {

struct DownloadFolders {
    std::string target;        // the user's download folder
    std::string staging_root;  // private to the user; each download stages in a folder of its own
};

// For every download that `context` starts from now on, as long as the context lives.
void save_downloads(WebKitWebContext* context, DownloadFolders folders);

}  // namespace qb::platform
