#include "webhost/plugins/fs.hpp"

namespace qb::webhost {

Plugin make_fs_plugin() {
    return Plugin{"fs", std::nullopt, nullptr, [](App&, Call&) { return false; }};
}

PermissionManifest fs_permission_manifest() {
    return PermissionManifest{};
}

}  // namespace qb::webhost
