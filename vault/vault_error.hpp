// The vault's one error value: six codes, sent to the page as {"code": name}.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/credential_store.hpp"
#include "webhost/json.hpp"

namespace qb::vault {

enum class VaultError {
    absent,
    locked,
    denied,
    corrupt,
    write_failed,
    unsupported,
};

std::string_view vault_error_name(VaultError error);

// What the store was asked to do when it failed: a failed read is a refusal, a failed write or
// removal a failed write.
enum class StoreStep : std::uint8_t { Read, Write };

// The vault's answer to a failure of the credential store. An empty record is damaged when read
// (the caller drops it) and a plain write failure otherwise.
VaultError vault_error_from_store(platform::StoreError error, StoreStep step);

// The error record. Json keeps its keys sorted, which is the order error records are written in.
webhost::Json vault_error_record(VaultError error);

}  // namespace qb::vault
