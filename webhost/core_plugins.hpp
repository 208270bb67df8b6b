// The framework's own plugins that answer the page ("app" and "window"), and the permission
// manifests of all of the framework's core plugins. A core command that a manifest names but
// that the framework does not implement answers "not found".
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "webhost/plugin.hpp"

namespace qb::webhost {

// The framework's version, as `plugin:app|framework_version` answers it.
inline constexpr std::string_view k_framework_version = "1.0.0";

std::map<std::string, Plugin> make_core_plugins();

// One manifest per core plugin (app, event, image, menu, path, resources, tray, webview,
// window), each with a default set, and "core", whose default set is the union of theirs.
std::map<std::string, PermissionManifest> core_permission_manifests();

}  // namespace qb::webhost
