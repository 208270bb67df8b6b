// The four vault commands as free functions of the calling window's label, the vault state and
// the command's argument value (the raw JSON text the page sent; empty when it sent none that
// is JSON). Each answers the JSON text of its reply record, or a VaultError. They block on the
// credential store while they hold the vault's lock, so they run as tasks, never on the main
// thread.
#pragma once

#include <span>
#include <string_view>

#include "base/result.hpp"
#include "base/secure.hpp"
#include "vault/vault_error.hpp"
#include "vault/vault_state.hpp"

namespace qb::vault {

using VaultReply = Result<SecureBytes, VaultError>;

VaultReply vault_status(std::string_view window_label, VaultState& state,
                        std::span<const std::byte> args);
VaultReply vault_get(std::string_view window_label, VaultState& state,
                     std::span<const std::byte> args);
VaultReply vault_put(std::string_view window_label, VaultState& state,
                     std::span<const std::byte> args);
VaultReply vault_delete(std::string_view window_label, VaultState& state,
                        std::span<const std::byte> args);

}  // namespace qb::vault
