// The vault's managed state: the edition's credential target and its store, behind one lock
// that remembers a holder that failed with an exception (a poisoned lock is never cleared).
// Setup sets both the target and the store, or neither.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/result.hpp"
#include "platform/credential_store.hpp"

namespace qb::webhost {
class App;
}

namespace qb::vault {

class VaultState {
  public:
    VaultState() = default;
    VaultState(platform::CredentialTarget target,
               std::unique_ptr<platform::CredentialStore> backend);

    class Guard {
      public:
        ~Guard();
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

        const std::optional<platform::CredentialTarget>& target() const {
            return m_state->m_target;
        }
        platform::CredentialStore* backend() const { return m_state->m_backend.get(); }

      private:
        friend class VaultState;
        explicit Guard(VaultState& state);

        VaultState* m_state;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions;
    };

    // Nothing when an earlier holder left the lock poisoned.
    std::optional<Guard> lock();

  private:
    std::mutex m_mutex;
    bool m_poisoned = false;  // guarded by m_mutex
    std::optional<platform::CredentialTarget> m_target;
    std::unique_ptr<platform::CredentialStore> m_backend;
};

// The role of an edition identifier, from the compiled-in edition table; nothing when the
// identifier names no edition. Compared byte for byte.
std::optional<std::string_view> edition_role(std::string_view identifier);

using StoreFactory = std::function<std::unique_ptr<platform::CredentialStore>()>;

// The vault plugin's setup step: picks the credential target from the application identifier
// and registers the VaultState. A VaultState that is managed already stays.
Result<void> set_up_vault(webhost::App& app, const StoreFactory& make_store);

}  // namespace qb::vault
