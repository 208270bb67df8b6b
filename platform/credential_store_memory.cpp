/*
 * Keeps credentials in a mutex-guarded map that copies of a store share. Each read, write or
 * remove first makes a Visit, which counts the call and runs the hook, and then takes the lock,
 * applies any scripted error and touches the map. The test-side methods take the lock alone, so
 * they are not counted and do not trigger the hook.
 */
#include "platform/credential_store_memory.hpp"

#include <algorithm>
#include <cstring>

namespace qb::platform {

// Counts one call in and out, and runs the hook outside the lock.
class MemoryCredentialStore::Visit {
  public:
    Visit(Contents& contents, int Counts::*counter) : m_contents(contents) {
        Hook hook;
        {
            std::lock_guard lock(m_contents.mutex);
            ++(m_contents.counts.*counter);
            ++m_contents.inside;
            m_contents.most_inside = std::max(m_contents.most_inside, m_contents.inside);
            // Copied under the lock so that the call below needs none: the hook may itself use the
            // store, or block while other calls enter.
            hook = m_contents.hook;
        }
        if (hook) {
            try {
                hook();
            } catch (...) {
                // A constructor that throws gets no destructor call, so the count of calls inside
                // must be lowered here.
                leave();
                throw;
            }
        }
    }
    ~Visit() { leave(); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;

  private:
    void leave() {
        if (m_left) {
            return;
        }
        m_left = true;
        std::lock_guard lock(m_contents.mutex);
        --m_contents.inside;
    }

    Contents& m_contents;
    bool m_left = false;
};

MemoryCredentialStore::MemoryCredentialStore(BackendKind kind)
    : m_kind(kind), m_contents(std::make_shared<Contents>()) {}

Result<std::optional<SecureBytes>, StoreError> MemoryCredentialStore::read(
    const CredentialTarget& target) {
    // Declared before the lock, so destroyed after it: leave() takes the same mutex and would
    // deadlock if the lock were still held.
    Visit visit(*m_contents, &Counts::reads);
    std::lock_guard lock(m_contents->mutex);
    // Checked after the hook has run, so an error set by the hook already applies to this call.
    if (m_contents->read_error) {
        return fail(*m_contents->read_error);
    }
    const auto found = m_contents->items.find(target.name());
    if (found == m_contents->items.end()) {
        return std::optional<SecureBytes>();
    }
    // An entry with no bytes is a failure, not a missing credential.
    if (found->second.empty()) {
        return fail(StoreError::EmptyRecord);
    }
    return std::optional<SecureBytes>(found->second);
}

Result<void, StoreError> MemoryCredentialStore::write(const CredentialTarget& target,
                                                      std::span<const std::byte> blob) {
    Visit visit(*m_contents, &Counts::writes);
    std::lock_guard lock(m_contents->mutex);
    // The size comes first: a blob of 2561 bytes gives Other even when another write error is
    // scripted. Either refusal keeps the earlier value.
    if (blob.size() > k_max_credential_blob) {
        return fail(StoreError::Other);
    }
    if (m_contents->write_error) {
        return fail(*m_contents->write_error);
    }
    m_contents->items[target.name()] = SecureBytes(blob.begin(), blob.end());
    return {};
}

Result<bool, StoreError> MemoryCredentialStore::remove(const CredentialTarget& target) {
    Visit visit(*m_contents, &Counts::removes);
    std::lock_guard lock(m_contents->mutex);
    if (m_contents->remove_error) {
        return fail(*m_contents->remove_error);
    }
    return m_contents->items.erase(target.name()) == 1;
}

// Bypasses the size limit and scripted errors, so a test can plant an empty or oversized record.
void MemoryCredentialStore::place(const std::string& target_name, std::string_view blob) {
    std::lock_guard lock(m_contents->mutex);
    const auto bytes = as_bytes(blob);
    m_contents->items[target_name] = SecureBytes(bytes.begin(), bytes.end());
}

std::optional<std::string> MemoryCredentialStore::blob(const std::string& target_name) const {
    std::lock_guard lock(m_contents->mutex);
    const auto found = m_contents->items.find(target_name);
    if (found == m_contents->items.end()) {
        return std::nullopt;
    }
    return std::string(as_text(found->second));
}

std::size_t MemoryCredentialStore::item_count() const {
    std::lock_guard lock(m_contents->mutex);
    return m_contents->items.size();
}

// The error stays for every later read, through any copy, until it is replaced or cleared with
// nullopt.
void MemoryCredentialStore::fail_reads(std::optional<StoreError> error) {
    std::lock_guard lock(m_contents->mutex);
    m_contents->read_error = error;
}

void MemoryCredentialStore::fail_writes(std::optional<StoreError> error) {
    std::lock_guard lock(m_contents->mutex);
    m_contents->write_error = error;
}

void MemoryCredentialStore::fail_removes(std::optional<StoreError> error) {
    std::lock_guard lock(m_contents->mutex);
    m_contents->remove_error = error;
}

void MemoryCredentialStore::on_call(Hook hook) {
    std::lock_guard lock(m_contents->mutex);
    m_contents->hook = std::move(hook);
}

MemoryCredentialStore::Counts MemoryCredentialStore::counts() const {
    std::lock_guard lock(m_contents->mutex);
    return m_contents->counts;
}

// A peak that never falls: two calls held in the hook together give 2, even after both have
// returned.
int MemoryCredentialStore::most_concurrent() const {
    std::lock_guard lock(m_contents->mutex);
    return m_contents->most_inside;
}

}  // namespace qb::platform
