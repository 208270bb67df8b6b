// The `vault` plugin: keeps the page's signed-in session in the user's credential store, one
// record per edition. Its setup picks the edition's credential target; its four commands run
// as tasks on the async runtime.
#pragma once

#include <string_view>
#include <vector>

#include "vault/vault_state.hpp"
#include "webhost/permissions.hpp"
#include "webhost/plugin.hpp"

namespace qb::vault {

// The plugin over the user's Secret Service.
webhost::Plugin make_vault_plugin();

// The plugin over the store that `make_store` creates at setup.
webhost::Plugin make_vault_plugin(StoreFactory make_store);

// The plugin's command handler: the four commands, and {"code":"unsupported"} for any other
// name. Always takes the call.
bool handle_vault_call(webhost::App& app, webhost::Call& call);

// One allow and one deny permission per command, and a default set that allows all four.
webhost::PermissionManifest vault_permission_manifest();

// The four commands' names, in the table's order.
std::vector<std::string_view> vault_command_names();

}  // namespace qb::vault
