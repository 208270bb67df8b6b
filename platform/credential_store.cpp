/*
 * Gives the fixed status text of a backend kind and builds the name a credential is kept under.
 */
#include "platform/credential_store.hpp"

namespace qb::platform {

std::string_view backend_kind_name(BackendKind kind) {
    switch (kind) {
        case BackendKind::Keychain:
            return "keychain";
        case BackendKind::Wincred:
            return "wincred";
        case BackendKind::AndroidKeystore:
            return "android-keystore";
        case BackendKind::SecretService:
            return "secret-service";
        case BackendKind::EncryptedFile:
            return "encrypted-file";
        // None shares the final return with any value outside the enumerators.
        case BackendKind::None:
            break;
    }
    return "none";
}

std::string CredentialTarget::name() const {
    return service + "|" + env + "|" + role;
}

}  // namespace qb::platform
