// The floor of the export content check: the same steps on the same documents in the plainest
// form (OpenSSL's Base64 decoder and SHA-256, a plain UTF-8 scan), timed the same way.
//   export_check_floor pdf|csv RUNS
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t k_document_bytes = 32U << 20U;

// Has to change together with document() in the other program; otherwise the two sets of times
// describe different inputs.
std::string document(std::string_view kind) {
    std::string text = kind == "pdf" ? "%PDF-1.7\n" : "name,score\r\n";
    const std::string row =
        kind == "pdf" ? "0 0 obj << /Length 42 >> stream\n" : "\xE5\xBC\xA0\xE4\xB8\x89,90\r\n";
    // For CSV, 12 bytes of header and 3,050,401 rows of 11 bytes make 33,554,423, and the 5-byte
    // ending gives 33,554,428; one more row would pass the limit.
    while (text.size() + row.size() < k_document_bytes - 6) {
        text += row;
    }
    text += kind == "pdf" ? "%%EOF\n" : "end\r\n";
    return text;
}

// Well-formed UTF-8 without NUL, by the plain rules (no overlong forms, no surrogates).
bool plain_utf8(const unsigned char* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c == 0) {
            return false;
        }
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned cp = 0;
        // C0 and C1 are left out because they could only start overlong two-byte forms, and F5
        // upward because they would pass U+10FFFF. A stray continuation byte, 80 to BF, ends in
        // the last branch as well.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1FU;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0FU;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07U;
        } else {
            return false;
        }
        // Tested before the continuation bytes are read, so a sequence cut off by the end of the
        // buffer fails without a read past it.
        if (i + len > n) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0U) != 0x80U) {
                return false;
            }
            // Each continuation byte adds six bits: E5 BC A0 goes from 5 to 0x17C to 0x5F20.
            cp = (cp << 6U) | (p[i + k] & 0x3FU);
        }
        // The lead byte alone does not rule these out: E0 80 80 decodes to 0, an overlong form,
        // and ED A0 80 to 0xD800, a surrogate.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            return false;
        }
        i += len;
    }
    return true;
}

bool check(const std::string& base64, std::string_view kind, std::size_t expected) {
    std::vector<unsigned char> bytes(base64.size() / 4 * 3);
    const int written =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                        static_cast<int>(base64.size()));
    if (written < 0) {
        return false;
    }
    // EVP_DecodeBlock counts padding as decoded zero bytes, so one byte is taken off for each "="
    // at the end. The CSV text ends in two of them: 33,554,430 written become 33,554,428.
    std::size_t size = static_cast<std::size_t>(written);
    size -= base64.size() >= 1 && base64.back() == '=' ? 1 : 0;
    size -= base64.size() >= 2 && base64[base64.size() - 2] == '=' ? 1 : 0;
    bool fits = false;
    if (kind == "pdf") {
        std::size_t end = size;
        // strchr also matches the string's own terminator, so zero bytes are skipped along with
        // the blanks.
        while (end > 0 && std::strchr("\t\n\f\r ", bytes[end - 1]) != nullptr) {
            --end;
        }
        fits = size >= 5 && std::memcmp(bytes.data(), "%PDF-", 5) == 0 && end >= 5
               && std::memcmp(bytes.data() + end - 5, "%%EOF", 5) == 0;
    } else {
        fits = plain_utf8(bytes.data(), size);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    EVP_Digest(bytes.data(), size, digest, &digest_size, EVP_sha256(), nullptr);
    return fits && size == expected && digest_size == 32;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: export_check_floor pdf|csv RUNS\n", stderr);
        return 2;
    }
    const std::string_view kind = argv[1];
    const int runs = std::atoi(argv[2]);
    const std::string bytes = document(kind);
    // EVP_EncodeBlock adds a zero after the text, which lands on the string's own terminator and
    // needs no extra room here.
    std::string base64(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()),
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = check(base64, kind, bytes.size());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!ok) {
            std::fputs("the document was refused\n", stderr);
            return 1;
        }
        std::printf("%.6f\n", took.count());
    }
    return 0;
}
