// The vault plugin in a whole application on the headless window system: the page's calls go
// through the real bridge (invoke key, permission table, plugin dispatch, task) to the vault.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/credential_store_memory.hpp"
#include "tests/support/headless_harness.hpp"
#include "vault/vault_plugin.hpp"

namespace qb::testing {

inline constexpr const char* k_school_target = "com.tovin.quillbrook.school|prod|admin";

struct VaultSetup {
    std::string identifier = "com.tovin.quillbrook.school";
    // Windows whose label patterns the vault commands are granted to, besides "main".
    std::vector<std::string> extra_granted_windows;
    // Further vault command names granted to "main" (to reach the plugin with them).
    std::vector<std::string> extra_commands;
    // Registered before the build, as another part of the program might have.
    std::shared_ptr<vault::VaultState> existing_state;
};

class VaultHarness {
  public:
    VaultHarness(vault::StoreFactory make_store, const VaultSetup& setup = {});
    // The plugin over the user's Secret Service, as the program registers it.
    explicit VaultHarness(const VaultSetup& setup);

    bool ok() const { return m_harness && m_harness->ok(); }

    // Calls plugin:vault|<command> from `window` and waits for the answer.
    std::optional<Answer> call(const std::string& command, const std::string& body = "{}",
                               const std::string& window = "main",
                               const std::string& content_type = "application/json");

  private:
    void start(webhost::Plugin plugin, const VaultSetup& setup);

    std::unique_ptr<HeadlessHarness> m_harness;
};

// A store factory that hands the vault a copy of `store` (copies share their items).
vault::StoreFactory sharing(const platform::MemoryCredentialStore& store);

}  // namespace qb::testing
