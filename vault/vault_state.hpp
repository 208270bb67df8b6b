// The vault's managed state: the edition's credential target and its store, behind one lock
// that remembers a holder that failed with an exception (a poisoned lock is never cleared).
// Setup sets both the target and the store, or neither.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/poisonable_mutex.hpp"
#include "base/result.hpp"
#include "platform/credential_store.hpp"

namespace qb::webhost {
class App;
}

namespace qb::vault {

// What the lock guards: both set by setup, or neither.
struct VaultStore {
    std::optional<platform::CredentialTarget> target;
    std::unique_ptr<platform::CredentialStore> backend;

    bool present() const { return target && backend != nullptr; }
};

class VaultState {
  public:
    using Guard = PoisonableMutex<VaultStore>::Guard;

    VaultState() = default;
    VaultState(platform::CredentialTarget target,
               std::unique_ptr<platform::CredentialStore> backend);

    // Nothing when an earlier holder left the lock poisoned.
    std::optional<Guard> lock() { return m_store.lock(); }

  private:
    PoisonableMutex<VaultStore> m_store;
};

// The role of an edition identifier, from the compiled-in edition table; nothing when the
// identifier names no edition. Compared byte for byte.
std::optional<std::string_view> edition_role(std::string_view identifier);

using StoreFactory = std::function<std::unique_ptr<platform::CredentialStore>()>;

// The vault plugin's setup step: picks the credential target from the application identifier
// and registers the VaultState. A VaultState that is managed already stays.
Result<void> set_up_vault(webhost::App& app, const StoreFactory& make_store);

}  // namespace qb::vault
