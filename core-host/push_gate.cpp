/*
 * Puts a name check in front of the push dispatcher: names in the command table pass, others are
 * rejected here, and the same table yields the permission manifest.
 */
#include "core-host/push_gate.hpp"

#include "core-host/native_push_plugin.hpp"
#include "webhost/command_table.hpp"

namespace qb::push {

bool filter_push_command(webhost::App& app, webhost::Call& call) {
    const std::string_view name = call.command();
    // The row is only tested for; the dispatcher looks the name up again.
    if (webhost::find_command_row(k_push_commands, name) != nullptr) {
        return dispatch_push_command(app, call);
    }
    return webhost::reject_plugin_call(call, k_unsupported_push_command);
}

webhost::PermissionManifest push_permission_manifest() {
    return webhost::table_manifest(k_push_commands, webhost::DefaultSet::None);
}

webhost::Plugin make_push_plugin() {
    return webhost::Plugin{"quillbrook-push", std::nullopt, setup_push, filter_push_command};
}

}  // namespace qb::push
