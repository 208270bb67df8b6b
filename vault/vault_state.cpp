#include "vault/vault_state.hpp"

#include <array>
#include <utility>

#include "webhost/application.hpp"

namespace qb::vault {
namespace {

struct Edition {
    std::string_view identifier;
    std::string_view role;
};

constexpr std::array k_editions{
    Edition{"com.tovin.quillbrook.teacher", "teacher"},
    Edition{"com.tovin.quillbrook.student", "student"},
    Edition{"com.tovin.quillbrook.parent", "parent"},
    Edition{"com.tovin.quillbrook.school", "admin"},
};

constexpr std::string_view k_env = "prod";

}  // namespace

VaultState::VaultState(platform::CredentialTarget target,
                       std::unique_ptr<platform::CredentialStore> backend)
    : m_store(VaultStore{std::move(target), std::move(backend)}) {}

std::optional<std::string_view> edition_role(std::string_view identifier) {
    for (const Edition& edition : k_editions) {
        if (edition.identifier == identifier) {
            return edition.role;
        }
    }
    return std::nullopt;
}

Result<void> set_up_vault(webhost::App& app, const StoreFactory& make_store) {
    const std::string& identifier = app.package().identifier;
    std::shared_ptr<VaultState> state;
    const auto role = edition_role(identifier);
    std::unique_ptr<platform::CredentialStore> store = role ? make_store() : nullptr;
    if (role && store) {
        platform::CredentialTarget target{identifier, std::string(k_env), std::string(*role)};
        state = std::make_shared<VaultState>(std::move(target), std::move(store));
    } else {
        state = std::make_shared<VaultState>();
    }
    // A second registration fails and drops the new state; the first one stays in use.
    static_cast<void>(app.manage<VaultState>(std::move(state)));
    return {};
}

}  // namespace qb::vault
