#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/web_data.hpp"

namespace qb::platform {

Result<void> make_private_directories(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
        return fail("cannot create " + path + ": " + std::strerror(errno));
    }
    return {};
}

Result<WebDataSpec> default_web_data(std::string_view identifier) {
    WebDataSpec spec;
    spec.data_directory =
        std::string(g_get_user_data_dir()) + "/" + std::string(identifier) + "/webview";
    spec.cache_directory =
        std::string(g_get_user_cache_dir()) + "/" + std::string(identifier) + "/webview";
    QB_TRY(make_private_directories(spec.data_directory));
    QB_TRY(make_private_directories(spec.cache_directory));
    return spec;
}

}  // namespace qb::platform
