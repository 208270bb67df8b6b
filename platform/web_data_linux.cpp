/*
 * Builds the web view's folder paths from GLib's per-user directories and creates those for data
 * and cache.
 */
#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/web_data.hpp"

namespace qb::platform {

Result<void> make_private_directories(const std::string& path) {
    // An existing folder counts as success and keeps its mode; 0700 applies only to folders
    // created here.
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
        return fail("cannot create " + path + ": " + std::strerror(errno));
    }
    return {};
}

std::string user_download_directory() {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return downloads != nullptr ? downloads : g_get_home_dir();
}

Result<WebDataSpec> default_web_data(std::string_view identifier) {
    WebDataSpec spec;
    spec.data_directory =
        std::string(g_get_user_data_dir()) + "/" + std::string(identifier) + "/webview";
    spec.cache_directory =
        std::string(g_get_user_cache_dir()) + "/" + std::string(identifier) + "/webview";
    spec.download_directory = user_download_directory();
    // Both download folders are only named here, not created.
    spec.download_staging_directory =
        std::string(g_get_user_cache_dir()) + "/" + std::string(identifier) + "/downloads";
    // The first failure is returned at once; if the cache folder fails, the data folder already
    // made stays.
    QB_TRY(make_private_directories(spec.data_directory));
    QB_TRY(make_private_directories(spec.cache_directory));
    return spec;
}

}  // namespace qb::platform
