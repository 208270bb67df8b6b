// The vault's one error value: six codes, sent to the page as {"code": name}.
#pragma once

#include <string_view>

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

// The error record. Json keeps its keys sorted, which is the order error records are written in.
webhost::Json vault_error_record(VaultError error);

}  // namespace qb::vault
