// The application context: everything compiled in that tells the framework who the application
// is, how its window looks, which policy its pages get, what the page may call, and the assets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "webhost/assets.hpp"
#include "webhost/permissions.hpp"

namespace qb::webhost {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build;

    std::string text() const;
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]".
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageInfo {
    std::string product_name;
    SemanticVersion version;
    std::string identifier;
    std::string package_name;
    std::string authors;
    std::string description;
};

struct WindowConfig {
    std::string label;
    std::string url;  // a path within the embedded assets
    std::string title;
    int width = 0;
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
    bool zoom_hotkeys = false;
    bool incognito = false;
};

struct DevServer {
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

struct WindowIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Context {
    PackageInfo package;
    std::vector<WindowConfig> windows;
    std::string content_security_policy;
    DevServer dev_server;
    std::string web_build_output;
    std::vector<std::string> bundle_icons;
    PermissionTable permissions;
    AssetTable assets;
    std::optional<WindowIcon> icon;
};

}  // namespace qb::webhost
