// The file-system plugin `fs`: registered so that the framework knows it, with no command that
// the page can reach (the permission table grants none, and it implements none on this build).
#pragma once

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_fs_plugin();

PermissionManifest fs_permission_manifest();

}  // namespace qb::webhost
