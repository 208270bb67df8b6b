#include "vault/vault_error.hpp"

namespace qb::vault {

std::string_view vault_error_name(VaultError error) {
    switch (error) {
        case VaultError::absent:
            return "absent";
        case VaultError::locked:
            return "locked";
        case VaultError::denied:
            return "denied";
        case VaultError::corrupt:
            return "corrupt";
        case VaultError::write_failed:
            return "write_failed";
        case VaultError::unsupported:
            break;
    }
    return "unsupported";
}

VaultError vault_error_from_store(platform::StoreError error, StoreStep step) {
    using platform::StoreError;
    switch (error) {
        case StoreError::Locked:
            return VaultError::locked;
        case StoreError::Unavailable:
            return VaultError::unsupported;
        case StoreError::EmptyRecord:
            return step == StoreStep::Read ? VaultError::corrupt : VaultError::write_failed;
        case StoreError::AccessDenied:
        case StoreError::Other:
            break;
    }
    return step == StoreStep::Read ? VaultError::denied : VaultError::write_failed;
}

webhost::Json vault_error_record(VaultError error) {
    return webhost::Json{{"code", std::string(vault_error_name(error))}};
}

}  // namespace qb::vault
