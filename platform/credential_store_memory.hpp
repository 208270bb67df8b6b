// A credential store in memory, for tests: the same semantics as the real store (one blob per
// target name, the blob size limit, not-found apart from failures, overwrite on write), plus
// scripted failures and a record of how often it was asked. Copies share one set of items, so
// a test can keep one copy and hand another to the code under test.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credential_store.hpp"

namespace qb::platform {

class MemoryCredentialStore final : public CredentialStore {
  public:
    // Scripted behaviour of the next calls; runs inside the store call, with the store unlocked.
    using Hook = std::function<void()>;

    explicit MemoryCredentialStore(BackendKind kind = BackendKind::SecretService);

    BackendKind kind() const override { return m_kind; }
    Result<std::optional<SecureBytes>, StoreError> read(const CredentialTarget& target) override;
    Result<void, StoreError> write(const CredentialTarget& target,
                                   std::span<const std::byte> blob) override;
    Result<bool, StoreError> remove(const CredentialTarget& target) override;

    // Test side.
    void place(const std::string& target_name, std::string_view blob);
    std::optional<std::string> blob(const std::string& target_name) const;
    std::size_t item_count() const;
    void fail_reads(std::optional<StoreError> error);
    void fail_writes(std::optional<StoreError> error);
    void fail_removes(std::optional<StoreError> error);
    // Runs at the start of every operation (to hold a call, or to throw from inside one).
    void on_call(Hook hook);

    struct Counts {
        int reads = 0;
        int writes = 0;
        int removes = 0;
        int total() const { return reads + writes + removes; }
    };
    Counts counts() const;
    // The most calls that were inside the store at the same time.
    int most_concurrent() const;

  private:
    struct Contents {
        mutable std::mutex mutex;
        std::map<std::string, SecureBytes> items;
        std::optional<StoreError> read_error;
        std::optional<StoreError> write_error;
        std::optional<StoreError> remove_error;
        Hook hook;
        Counts counts;
        int inside = 0;
        int most_inside = 0;
    };
    class Visit;

    BackendKind m_kind;
    std::shared_ptr<Contents> m_contents;
};

}  // namespace qb::platform
