// Buffers for secrets (session tokens, credential blobs, vault records): every allocation is
// overwritten with zeros before it goes back to the heap, whatever path frees it.
#pragma once

#include <string.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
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

// A string whose characters only ever live in wiped heap storage. Every constructor moves the
// string out of its small in-object buffer before any character is written (that buffer is not
// wiped when the string grows or goes away), and the destructor wipes the whole heap buffer.
// Never call shrink_to_fit: it may move short contents back into the object.
class SecureString
    : public std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>> {
  public:
    using Base = std::basic_string<char, std::char_traits<char>, ZeroingAllocator<char>>;

    SecureString() { reserve(k_heap_capacity); }
    SecureString(std::string_view text) : SecureString() { append(text); }    // NOLINT
    SecureString(const char* text) : SecureString(std::string_view(text)) {}  // NOLINT
    SecureString(const char* text, std::size_t size) : SecureString(std::string_view(text, size)) {}
    SecureString(const SecureString& other) : SecureString(std::string_view(other)) {}
    // The moved-from string gets heap storage of its own again, so that it keeps the rule.
    // A failed allocation of the small replacement buffer ends the process, as any would.
    SecureString(SecureString&& other) noexcept : Base(std::move(static_cast<Base&>(other))) {
        other.reserve(k_heap_capacity);
    }
    SecureString& operator=(const SecureString& other) {
        if (this != &other) {
            assign(other.data(), other.size());
        }
        return *this;
    }
    SecureString& operator=(SecureString&& other) noexcept {
        if (this != &other) {
            assign(other.data(), other.size());
            other.clear();
        }
        return *this;
    }
    ~SecureString() { wipe(data(), capacity()); }

  private:
    // More than any standard library keeps inside the string object.
    static constexpr std::size_t k_heap_capacity = 32;
};

inline std::span<const std::byte> as_bytes(std::string_view text) {
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

inline std::string_view as_text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qb
