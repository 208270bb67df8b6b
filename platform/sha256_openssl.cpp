/*
 * Wraps one OpenSSL digest context per Sha256 object: the constructor starts it, update() feeds it
 * and finish() closes it. A failing OpenSSL call ends in fatal(), so callers get no error to
 * handle.
 */
#include <openssl/evp.h>

#include "base/fatal.hpp"
#include "platform/sha256.hpp"

namespace qb::platform {
namespace {

EVP_MD_CTX* context_of(void* context) {
    return static_cast<EVP_MD_CTX*>(context);
}

// OpenSSL fails here only when it cannot allocate or has no SHA-256 at all; nothing that depends
// on input reaches this.
[[noreturn]] void unavailable() {
    fatal("SHA-256 is unavailable");
}

}  // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
    // unavailable() does not return, so a constructed object always has an initialised context.
    if (m_context == nullptr
        || EVP_DigestInit_ex(context_of(m_context), EVP_sha256(), nullptr) != 1) {
        unavailable();
    }
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(context_of(m_context));
}

void Sha256::update(std::span<const std::byte> bytes) {
    // An empty span may have a null data pointer; skipping it leaves the digest unchanged.
    if (!bytes.empty()
        && EVP_DigestUpdate(context_of(m_context), bytes.data(), bytes.size()) != 1) {
        unavailable();
    }
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_of(m_context), digest.data(), &length) != 1
        || length != digest.size()) {
        unavailable();
    }
    return digest;
}

Sha256Digest sha256(std::span<const std::byte> bytes) {
    Sha256 digest;
    digest.update(bytes);
    return digest.finish();
}

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char k_digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t b : digest) {
        // High half first: 0x0B becomes "0b", keeping two digits per byte.
        text += k_digits[b >> 4U];
        text += k_digits[b & 0x0FU];
    }
    return text;
}

}  // namespace qb::platform
