// The native dialogs `dialog`. Its page script routes `window.alert` and `window.confirm` to its
// `message` and `confirm` commands; the permission table grants the page neither, so no dialog
// is ever shown from the page on this build, and the plugin itself implements no command.
#pragma once

#include <string_view>

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_dialog_plugin();

std::string_view dialog_page_script();

PermissionManifest dialog_permission_manifest();

}  // namespace qb::webhost
