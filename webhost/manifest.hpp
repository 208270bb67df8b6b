// Building a plugin's permission manifest from its command names: one "allow-<command>" and one
// "deny-<command>" permission per command (underscores become dashes), and optionally a default
// set that allows them all.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "webhost/permissions.hpp"

namespace qb::webhost {

enum class DefaultSet { None, AllowAll };

inline std::string permission_word(std::string_view command) {
    std::string word(command);
    for (char& c : word) {
        if (c == '_') {
            c = '-';
        }
    }
    return word;
}

inline PermissionManifest command_manifest(std::span<const std::string_view> commands,
                                           DefaultSet default_set) {
    PermissionManifest manifest;
    std::vector<std::string> allow_all;
    for (const std::string_view command : commands) {
        const std::string word = permission_word(command);
        manifest.permissions["allow-" + word] = Permission{{std::string(command)}, {}, {}, {}};
        manifest.permissions["deny-" + word] = Permission{{}, {std::string(command)}, {}, {}};
        allow_all.push_back("allow-" + word);
    }
    if (default_set == DefaultSet::AllowAll) {
        manifest.default_set = std::move(allow_all);
    }
    return manifest;
}

inline PermissionManifest command_manifest(std::initializer_list<std::string_view> commands,
                                           DefaultSet default_set) {
    return command_manifest(std::span<const std::string_view>(commands.begin(), commands.size()),
                            default_set);
}

}  // namespace qb::webhost
