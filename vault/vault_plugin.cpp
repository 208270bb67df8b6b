#include "vault/vault_plugin.hpp"

#include <array>
#include <memory>

#include "vault/vault_commands.hpp"
#include "webhost/application.hpp"
#include "webhost/command_table.hpp"

namespace qb::vault {
namespace {

using Command = VaultReply (*)(std::string_view, VaultState&, std::span<const std::byte>);

// In the order in which a call's name is compared with them; the manifest's default set allows
// them in this order too.
constexpr auto k_vault_commands = std::to_array<webhost::CommandRow<Command>>({
    {"vault_status", vault_status},
    {"vault_get", vault_get},
    {"vault_put", vault_put},
    {"vault_delete", vault_delete},
});

void run_command(Command command, webhost::Call& call, VaultState& state) {
    const std::string label = call.window() ? call.window()->label() : std::string();
    // Raw bytes are not a JSON argument value; the commands refuse an empty one.
    const std::span<const std::byte> args = call.payload_kind() == webhost::PayloadKind::JsonObject
                                                ? call.payload()
                                                : std::span<const std::byte>();
    VaultReply reply = fail(VaultError::write_failed);
    try {
        reply = command(label, state, args);
    } catch (...) {
        // Nothing may cross the command; a failure under the lock has poisoned it.
        reply = fail(VaultError::write_failed);
    }
    call.wipe_payload();
    if (reply) {
        call.resolve_json_text(std::move(reply).value());
    } else {
        call.reject(vault_error_record(reply.error()));
    }
}

}  // namespace

bool handle_vault_call(webhost::App& app, webhost::Call& call) {
    const auto* row = webhost::find_command_row(k_vault_commands, call.command());
    std::shared_ptr<VaultState> state = app.state<VaultState>();
    if (row == nullptr || !state) {
        call.reject(vault_error_record(VaultError::unsupported));
        return true;
    }
    auto task_call = std::make_shared<webhost::Call>(std::move(call));
    app.runtime().spawn([task_call, state = std::move(state), command = row->answer] {
        run_command(command, *task_call, *state);
    });
    return true;
}

webhost::Plugin make_vault_plugin(StoreFactory make_store) {
    return webhost::Plugin{
        "vault",
        std::nullopt,
        [make_store = std::move(make_store)](webhost::App& app) {
            return set_up_vault(app, make_store);
        },
        handle_vault_call,
    };
}

webhost::PermissionManifest vault_permission_manifest() {
    return webhost::table_manifest(k_vault_commands, webhost::DefaultSet::AllowAll);
}

std::vector<std::string_view> vault_command_names() {
    return webhost::command_names(k_vault_commands);
}

webhost::Plugin make_vault_plugin() {
    return make_vault_plugin(platform::make_secret_service_store);
}

}  // namespace qb::vault
