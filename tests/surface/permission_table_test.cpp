// The compiled-in permission table: exactly the granted commands with their scope references,
// one grant each for local pages in the window "main", the two URL patterns of the service
// host, and the manifests of the program's own plugins.
#include "app/permission_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/service_host.hpp"
#include "core-host/push_gate.hpp"
#include "vault/vault_plugin.hpp"
#include "webhost/core_plugins.hpp"

namespace qb::app {
namespace {

using webhost::PermissionManifest;

// Maps each full command name to its scope number, or to nullopt for a grant without a scope. The
// map is a local static, so repeated calls return the same object; that is why a test may compare
// find() from one call with end() from another.
const std::map<std::string, std::optional<std::uint32_t>>& expected_grants() {
    static const auto grants = [] {
        std::map<std::string, std::optional<std::uint32_t>> out = {
            {"plugin:http|fetch", 1},
            {"plugin:http|fetch_cancel", 2},
            {"plugin:http|fetch_send", 3},
            {"plugin:http|fetch_read_body", 4},
            {"plugin:http|fetch_cancel_body", 5},
            {"plugin:opener|open_url", 6},
        };
        // Every command of these plugins is granted without a scope: the names come from the
        // plugins' own command tables, by way of the manifests made from them.
        std::map<std::string, PermissionManifest> unscoped = webhost::core_permission_manifests();
        // Were this entry kept, any command allowed by a core permission would be expected under
        // the prefix plugin:core|.
        unscoped.erase("core");
        unscoped["vault"] = vault::vault_permission_manifest();
        unscoped["quillbrook-push"] = push::push_permission_manifest();
        // These names are read from the table itself, so they follow whatever its system-http
        // manifest allows. The manifest is copied out before the temporary table is destroyed.
        unscoped["system-http"] = make_permission_table().manifests.at("system-http");
        for (const auto& [plugin, manifest] : unscoped) {
            for (const auto& [permission, entry] : manifest.permissions) {
                // A name that a permission merely denies adds nothing. For example allow-vault-get
                // allows vault_get, which gives the key plugin:vault|vault_get. A command allowed
                // by two permissions lands on the same key and counts once.
                for (const std::string& command : entry.commands_allowed) {
                    out["plugin:" + plugin + "|" + command] = std::nullopt;
                }
            }
        }
        return out;
    }();
    return grants;
}

// Proves that two sets are equal: the expected list has 111 names, each granted name is in it, and
// 111 distinct names are granted. The lookup alone would miss a command that lost its grant; the
// final count catches that.
TEST(PermissionTable, grants_exactly_the_111_commands_with_their_scopes) {
    const webhost::PermissionTable table = make_permission_table("school.example");
    ASSERT_EQ(expected_grants().size(), 111U);
    std::set<std::string> listed;
    for (const auto& [command, grants] : table.allowed) {
        SCOPED_TRACE(command);
        listed.insert(command);
        const auto expected = expected_grants().find(command);
        // Has to stop the test here, because expected->second below must not be read for an
        // unknown command.
        ASSERT_NE(expected, expected_grants().end()) << "granted but not in the list";
        ASSERT_EQ(grants.size(), 1U);
        EXPECT_EQ(grants[0].context, webhost::ExecutionContext::Local);
        EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
        EXPECT_TRUE(grants[0].webviews.empty());
        // Compares optionals, so a missing scope and a wrong number both fail: open_url needs 6, a
        // vault command needs nullopt.
        EXPECT_EQ(grants[0].scope, expected->second);
    }
    EXPECT_EQ(listed.size(), 111U);
    EXPECT_TRUE(table.denied.empty());
}

// Names are matched exactly. Status with a capital S is absent although the push command status is
// granted, and native_commit_save has no plugin prefix at all.
TEST(PermissionTable, commands_the_page_must_not_reach_are_not_granted) {
    const webhost::PermissionTable table = make_permission_table();
    for (const char* command :
         {"plugin:dialog|message", "plugin:dialog|confirm", "plugin:fs|read_file",
          "plugin:opener|open_path", "plugin:opener|reveal_item_in_dir", "plugin:window|close",
          "plugin:window|hide", "plugin:window|set_size", "plugin:app|exit",
          "plugin:webview|set_webview_size", "plugin:quillbrook-fold|x",
          "plugin:quillbrook-lan-internal|x", "plugin:quillbrook-file-export-internal|x",
          "plugin:quillbrook-push|Status", "plugin:vault|vault_list", "native_commit_save"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(table.allowed.contains(command));
    }
}

TEST(PermissionTable, scopes_hold_the_service_hosts_two_patterns) {
    const webhost::PermissionTable table = make_permission_table("localhost:8443");
    ASSERT_EQ(table.scopes.size(), 6U);
    // Scopes 1 to 5 belong to the five HTTP commands and share one pattern, limited to paths under
    // /api/. Scope 6 belongs to open_url and covers the whole host. The port is part of each
    // pattern.
    for (std::uint32_t scope = 1; scope <= 5; ++scope) {
        SCOPED_TRACE(scope);
        ASSERT_EQ(table.scopes.at(scope).allow.size(), 1U);
        EXPECT_EQ(table.scopes.at(scope).allow[0],
                  webhost::Json({{"url", "https://localhost:8443/api/*"}}));
        EXPECT_TRUE(table.scopes.at(scope).deny.empty());
    }
    ASSERT_EQ(table.scopes.at(6).allow.size(), 1U);
    EXPECT_EQ(table.scopes.at(6).allow[0], webhost::Json({{"url", "https://localhost:8443/**"}}));
    EXPECT_TRUE(table.scopes.at(6).deny.empty());

    const webhost::PermissionTable built = make_permission_table();
    EXPECT_EQ(built.scopes.at(1).allow[0]["url"],
              "https://" + std::string(service_host()) + "/api/*");
}

TEST(PermissionTable, manifests_of_the_programs_own_plugins) {
    const webhost::PermissionTable table = make_permission_table();
    const auto& vault = table.manifests.at("vault");
    EXPECT_EQ(vault.default_set,
              (std::vector<std::string>{"allow-vault-status", "allow-vault-get", "allow-vault-put",
                                        "allow-vault-delete"}));
    EXPECT_EQ(vault.permissions.size(), 8U);
    EXPECT_EQ(vault.permissions.at("allow-vault-get").commands_allowed,
              std::vector<std::string>{"vault_get"});
    EXPECT_EQ(vault.permissions.at("deny-vault-put").commands_denied,
              std::vector<std::string>{"vault_put"});
    for (const char* plugin : {"quillbrook-push", "system-http"}) {
        SCOPED_TRACE(plugin);
        // default_set is optional: these two plugins have none, while vault names four permissions
        // in its own.
        EXPECT_FALSE(table.manifests.at(plugin).default_set.has_value());
    }
    EXPECT_EQ(table.manifests.at("quillbrook-push").permissions.size(), 10U);
    EXPECT_EQ(
        table.manifests.at("quillbrook-push").permissions.at("allow-set-enabled").commands_allowed,
        std::vector<std::string>{"set_enabled"});
    EXPECT_EQ(table.manifests.at("system-http").permissions.size(), 8U);
    for (const char* plugin : {"app", "event", "image", "menu", "path", "resources", "tray",
                               "webview", "window", "core", "opener", "dialog", "fs", "http"}) {
        SCOPED_TRACE(plugin);
        EXPECT_TRUE(table.manifests.contains(plugin));
    }
    EXPECT_EQ(table.manifests.at("core").default_set->size(), 9U);
}

}  // namespace
}  // namespace qb::app
