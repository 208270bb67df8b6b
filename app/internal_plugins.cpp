#include "app/internal_plugins.hpp"

namespace qb::app {
webhost::Plugin make_fold_plugin() {
    return webhost::Plugin{"quillbrook-fold", std::nullopt, nullptr, nullptr};
}

webhost::Plugin make_lan_internal_plugin() {
    return webhost::Plugin{"quillbrook-lan-internal", std::nullopt, nullptr, nullptr};
}

webhost::Plugin make_file_export_internal_plugin() {
    return webhost::Plugin{"quillbrook-file-export-internal", std::nullopt, nullptr, nullptr};
}

}  // namespace qb::app
