/*
 * Runs the vault plugin inside a headless application and passes page commands to it. Both
 * constructors hand a plugin to start, which sets up the windows and permissions and creates
 * m_harness; call then goes through that object. A builder error leaves m_harness null, so a test
 * checks ok() before its first call.
 */
#include "tests/vault/vault_harness.hpp"

#include <gtest/gtest.h>

namespace qb::testing {

VaultHarness::VaultHarness(vault::StoreFactory make_store, const VaultSetup& setup) {
    start(vault::make_vault_plugin(std::move(make_store)), setup);
}

VaultHarness::VaultHarness(const VaultSetup& setup) {
    start(vault::make_vault_plugin(), setup);
}

void VaultHarness::start(webhost::Plugin plugin, const VaultSetup& setup) {
    auto builder = webhost::Builder::create();
    if (!builder) {
        ADD_FAILURE() << builder.error().message;
        return;
    }
    if (setup.existing_state) {
        builder->manage(setup.existing_state);
    }
    builder->plugin(std::move(plugin));

    webhost::Context context = minimal_context();
    context.package.identifier = setup.identifier;
    // A real second window that the default grant leaves out, so tests can call from a page the
    // table refuses.
    webhost::WindowConfig other = context.windows.front();
    other.label = "other";
    context.windows.push_back(other);

    // One grant serves every command, so a label in extra_granted_windows opens them all at once.
    webhost::CommandGrant grant{webhost::ExecutionContext::Local, {"main"}, {}, {}};
    grant.windows.insert(grant.windows.end(), setup.extra_granted_windows.begin(),
                         setup.extra_granted_windows.end());
    const std::vector<std::string_view> names = vault::vault_command_names();
    std::vector<std::string> commands(names.begin(), names.end());
    commands.insert(commands.end(), setup.extra_commands.begin(), setup.extra_commands.end());
    for (const auto& command : commands) {
        context.permissions.allowed["plugin:vault|" + command] = {grant};
    }
    m_harness = std::make_unique<HeadlessHarness>(*builder, std::move(context));
}

std::optional<Answer> VaultHarness::call(const std::string& command, const std::string& body,
                                         const std::string& window,
                                         const std::string& content_type) {
    CallOptions options;
    options.window_label = window;
    options.content_type = content_type;
    // Generous: a store call is bounded well below this, so no answer here means a hang.
    return m_harness->call("plugin:vault|" + command, body, options, std::chrono::seconds(90));
}

vault::StoreFactory sharing(const platform::MemoryCredentialStore& store) {
    // The lambda keeps its own copy of the store, so the factory stays valid whatever happens to
    // the caller's reference.
    return [store] { return std::make_unique<platform::MemoryCredentialStore>(store); };
}

}  // namespace qb::testing
