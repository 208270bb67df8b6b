// Buffers for secrets (session tokens, credential blobs, vault records): every allocation is
// overwritten with zeros before it goes back to the heap, whatever path frees it.
#pragma once

#include <string.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace qb {

inline void wipe(void* data, std::size_t size) {
    if (data != nullptr && size != 0) {
        explicit_bzero(data, size);
    }
}

template <typename T>
struct ZeroingAllocator {
    using value_type = T;

    ZeroingAllocator() = default;
    template <typename U>
    ZeroingAllocator(const ZeroingAllocator<U>& /*other*/) {}  // NOLINT

    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }

    template <typename U>
    bool operator==(const ZeroingAllocator<U>& /*other*/) const {
        return true;
    }
};

using SecureBytes = std::vector<std::byte, ZeroingAllocator<std::byte>>;

// A string whose heap buffer is wiped when freed. Its small-string buffer lives inside the object
// itself, so the destructor wipes that too.
class SecureString
    : public std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>> {
  public:
    using Base = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;
    using Base::Base;
    SecureString(const Base& other) : Base(other) {}        // NOLINT
    SecureString(Base&& other) : Base(std::move(other)) {}  // NOLINT
    SecureString(const SecureString&) = default;
    SecureString(SecureString&&) noexcept = default;
    SecureString& operator=(const SecureString&) = default;
    SecureString& operator=(SecureString&&) noexcept = default;
    ~SecureString() { wipe(data(), capacity()); }
};

inline std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

inline std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qb
