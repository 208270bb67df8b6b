#include "vault/vault_plugin.hpp"

namespace qb::vault {

webhost::Plugin make_vault_plugin() { return webhost::Plugin{"vault", std::nullopt, nullptr, nullptr}; }

}  // namespace qb::vault
