// The compiled-in permission tables: which plugin commands the page may call from which window,
// and the URL scopes that some of them carry. Resolved when the program is built; nothing is
// added or removed at run time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webhost/json.hpp"

namespace qb::webhost {

enum class ExecutionContext { Local };

struct CommandGrant {
    ExecutionContext context = ExecutionContext::Local;
    std::vector<std::string> windows;   // glob patterns of window labels
    std::vector<std::string> webviews;  // glob patterns of web view labels
    std::optional<std::uint32_t> scope;
};

// A scope value: every value in this program's tables is an object {"url": pattern}.
using ScopeValue = Json;

struct ScopeEntry {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
};

// The scope entries named by the grants that let one call through.
struct CallScopes {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
};

struct Permission {
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::vector<ScopeValue> scope_allow;
    std::vector<ScopeValue> scope_deny;
};

// A plugin's permission manifest: kept so permissions can be resolved; it grants nothing itself.
struct PermissionManifest {
    std::map<std::string, Permission> permissions;
    std::map<std::string, std::vector<std::string>> sets;
    std::optional<std::vector<std::string>> default_set;
};

struct PermissionTable {
    std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
    std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;
    std::map<std::uint32_t, ScopeEntry> scopes;
    std::map<std::string, PermissionManifest> manifests;
};

// Glob match of a label pattern: "*" matches any run of characters, "?" any one.
bool glob_matches(std::string_view pattern, std::string_view text);

// The outcome of checking one plugin command against the table.
struct PermissionDecision {
    bool allowed = false;
    CallScopes scopes;
};

PermissionDecision check_command(const PermissionTable& table, std::string_view command,
                                 std::string_view window_label, bool local_page);

}  // namespace qb::webhost
