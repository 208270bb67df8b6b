// Plugins that the page must not be able to use: each refuses every call with its fixed text.
#pragma once

#include "webhost/plugin.hpp"

namespace qb::app {

webhost::Plugin make_fold_plugin();
webhost::Plugin make_lan_internal_plugin();
webhost::Plugin make_file_export_internal_plugin();

}  // namespace qb::app
