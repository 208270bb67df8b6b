/*
 * Expands a fixed grant list against the plugins' manifests into a table of allowed commands.
 * all_manifests() collects the manifests by plugin name, resolve_permission() follows each grant
 * through sets down to command names, and make_permission_table() stores a grant under each
 * command found. Grants carry a scope number instead of a URL pattern, and the same function fills
 * in the patterns behind these numbers from the service host. An identifier that cannot be
 * resolved ends the process through fatal(), so a grant and the manifest it names have to change
 * together.
 */
#include "app/permission_table.hpp"

#include <array>
#include <optional>
#include <vector>

#include "app/service_host.hpp"
#include "base/fatal.hpp"
#include "core-host/push_gate.hpp"
#include "vault/vault_plugin.hpp"
#include "webhost/core_plugins.hpp"
#include "webhost/main_window.hpp"
#include "webhost/manifest.hpp"
#include "webhost/plugins/dialog.hpp"
#include "webhost/plugins/fs.hpp"
#include "webhost/plugins/http.hpp"
#include "webhost/plugins/opener.hpp"

namespace qb::app {
namespace {

using webhost::CommandGrant;
using webhost::DefaultSet;
using webhost::Json;
using webhost::PermissionManifest;
using webhost::PermissionTable;

// The grant set of the window "main": permission identifiers ("<plugin>:<permission or set>")
// and the scope that each one's commands carry.
struct GrantEntry {
    const char* permission;
    std::optional<std::uint32_t> scope;
};

// Each scope number used here needs its entry in table.scopes, which make_permission_table() fills
// after the grants.
constexpr GrantEntry k_main_grants[] = {
    {"core:default", std::nullopt},
    {"http:allow-fetch", k_scope_http_fetch},
    {"http:allow-fetch-cancel", k_scope_http_fetch_cancel},
    {"http:allow-fetch-send", k_scope_http_fetch_send},
    {"http:allow-fetch-read-body", k_scope_http_fetch_read_body},
    {"http:allow-fetch-cancel-body", k_scope_http_fetch_cancel_body},
    {"opener:allow-open-url", k_scope_opener_open_url},
    {"system-http:allow-cancel", std::nullopt},
    {"system-http:allow-fetch", std::nullopt},
    {"system-http:allow-prepare", std::nullopt},
    {"system-http:allow-stream", std::nullopt},
    {"quillbrook-push:allow-get-token", std::nullopt},
    {"quillbrook-push:allow-set-enabled", std::nullopt},
    {"quillbrook-push:allow-status", std::nullopt},
    {"quillbrook-push:allow-subscribe", std::nullopt},
    {"quillbrook-push:allow-unsubscribe", std::nullopt},
    {"vault:default", std::nullopt},
};

// The system HTTP bridge of the family's other platforms; no plugin of this name exists here.
constexpr auto k_system_http_commands =
    std::to_array<std::string_view>({"cancel", "fetch", "prepare", "stream"});

std::map<std::string, PermissionManifest> all_manifests() {
    // The keys are what stands before the colon in a grant, so a plugin needs an entry here before
    // it can be granted.
    std::map<std::string, PermissionManifest> manifests = webhost::core_permission_manifests();
    manifests["opener"] = webhost::opener_permission_manifest();
    manifests["dialog"] = webhost::dialog_permission_manifest();
    manifests["fs"] = webhost::fs_permission_manifest();
    manifests["http"] = webhost::http_permission_manifest();

    manifests["vault"] = vault::vault_permission_manifest();
    manifests["quillbrook-push"] = push::push_permission_manifest();
    // k_main_grants names these commands, so without this manifest resolve_permission() would end
    // the process at the first system-http grant.
    manifests["system-http"] = webhost::command_manifest(k_system_http_commands, DefaultSet::None);
    return manifests;
}

// Turns one permission identifier into the commands it allows, following sets and default sets.
void resolve_permission(const std::map<std::string, PermissionManifest>& manifests,
                        std::string_view identifier, std::vector<std::string>& commands,
                        int depth = 0) {
    const auto colon = identifier.find(':');
    // Without a colon there is no plugin name, and the identifier is handled like one of an
    // unknown plugin.
    const auto manifest = colon == std::string_view::npos
                              ? manifests.end()
                              : manifests.find(std::string(identifier.substr(0, colon)));
    // A grant starts at depth 0 and the members of a set go one deeper, so depth 4 is the last
    // allowed. A set that contains itself reaches depth 5 and ends here instead of recursing
    // without limit.
    if (manifest == manifests.end() || depth > 4) {
        fatal("the permission " + std::string(identifier) + " names no known manifest");
    }
    const std::string plugin = manifest->first;
    const std::string name(identifier.substr(colon + 1));
    // A member without a colon belongs to the same plugin: `allow-x` in a set of `http` becomes
    // `http:allow-x`. One that already has a colon is kept as it is.
    const auto qualified = [&](const std::string& member) {
        return member.find(':') == std::string::npos ? plugin + ":" + member : member;
    };
    // When the manifest has no default set, `default` falls through and is looked up below like
    // any other name.
    if (name == "default" && manifest->second.default_set) {
        for (const std::string& member : *manifest->second.default_set) {
            resolve_permission(manifests, qualified(member), commands, depth + 1);
        }
        return;
    }
    if (const auto set = manifest->second.sets.find(name); set != manifest->second.sets.end()) {
        for (const std::string& member : set->second) {
            resolve_permission(manifests, qualified(member), commands, depth + 1);
        }
        return;
    }
    const auto permission = manifest->second.permissions.find(name);
    if (permission == manifest->second.permissions.end()) {
        fatal("the permission " + std::string(identifier) + " is not in its manifest");
    }
    for (const std::string& command : permission->second.commands_allowed) {
        // A command `fetch` of the plugin `http` is stored as `plugin:http|fetch`.
        commands.push_back("plugin:" + plugin + "|" + command);
    }
}

}  // namespace

std::string service_api_pattern(std::string_view service_host) {
    return "https://" + std::string(service_host) + "/api/*";
}

std::string service_site_pattern(std::string_view service_host) {
    return "https://" + std::string(service_host) + "/**";
}

PermissionTable make_permission_table() {
    return make_permission_table(service_host());
}

PermissionTable make_permission_table(std::string_view service_host) {
    PermissionTable table;
    // The manifests go in before the grants because resolve_permission() reads them from the
    // table.
    table.manifests = all_manifests();
    for (const GrantEntry& entry : k_main_grants) {
        std::vector<std::string> commands;
        resolve_permission(table.manifests, entry.permission, commands);
        for (std::string& command : commands) {
            // Grants are appended, so a command reached through two permissions keeps both, each
            // with its own scope.
            table.allowed[std::move(command)].push_back(
                CommandGrant{webhost::ExecutionContext::Local,
                             {std::string(webhost::k_main_window_label)},
                             {},
                             entry.scope});
        }
    }
    const Json api{{"url", service_api_pattern(service_host)}};
    // The five HTTP scopes get the same pattern but stay separate entries, as each grant refers to
    // its own number.
    for (const std::uint32_t scope :
         {k_scope_http_fetch, k_scope_http_fetch_cancel, k_scope_http_fetch_send,
          k_scope_http_fetch_read_body, k_scope_http_fetch_cancel_body}) {
        table.scopes[scope] = webhost::ScopeEntry{{api}, {}};
    }
    table.scopes[k_scope_opener_open_url] =
        webhost::ScopeEntry{{Json{{"url", service_site_pattern(service_host)}}}, {}};
    return table;
}

}  // namespace qb::app
