// The credential-store seam of the vault: one generic credential per target name, read, written
// (replacing what was there) and deleted whole. A read tells "no such credential" apart from a
// failure, and every failure comes back as one StoreError kind. The real store is the user's
// Secret Service (credential_store_secret.cpp); tests also use the in-memory store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/secure.hpp"

namespace qb::platform {

// The stores of the whole family of editions, as the vault's status names them. Only
// SecretService ("a store is present") and None ("no store") are produced on Linux.
enum class BackendKind : std::uint8_t {
    Keychain,
    Wincred,
    AndroidKeystore,
    SecretService,
    EncryptedFile,
    None,
};

std::string_view backend_kind_name(BackendKind kind);

// How a store operation failed. The first four are numbered as the stores report them;
// Unavailable means that no store could be reached at all (no Secret Service on the bus).
enum class StoreError : std::uint8_t {
    Locked = 0,
    AccessDenied = 1,
    EmptyRecord = 2,
    Other = 3,
    Unavailable = 4,
};

// The key of the one credential an edition owns. Its name is built from the edition identifier
// alone, never from anything the page sends.
struct CredentialTarget {
    std::string service;  // the application identifier
    std::string env;
    std::string role;

    // service, env and role joined with "|".
    std::string name() const;
    // The user name stored with the credential: the role.
    const std::string& user() const { return role; }
};

// The largest credential blob a store accepts; a longer one is refused with StoreError::Other
// before the system is asked.
inline constexpr std::size_t k_max_credential_blob = 2560;

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;

    virtual BackendKind kind() const = 0;

    // The stored bytes, or nothing when no credential exists under the target.
    virtual Result<std::optional<SecureBytes>, StoreError> read(const CredentialTarget& target) = 0;

    // Stores `blob` as the target's one credential, replacing any earlier one.
    virtual Result<void, StoreError> write(const CredentialTarget& target,
                                           std::span<const std::byte> blob) = 0;

    // Whether a credential existed and was removed (true) or there was none (false).
    virtual Result<bool, StoreError> remove(const CredentialTarget& target) = 0;
};

// The user's Secret Service on the session bus. Every call is bounded in time.
std::unique_ptr<CredentialStore> make_secret_service_store();

}  // namespace qb::platform
