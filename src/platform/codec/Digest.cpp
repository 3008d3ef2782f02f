/*
 * Computes MD5 and HMAC-SHA256 through OpenSSL and renders them as hex, raw bytes or Base64. A
 * failure is logged where it occurs and returned as an empty string, which no successful digest
 * can be, so callers can test for emptiness. The functions share no mutable state.
 */
#include "platform/codec/Digest.h"

#include "platform/codec/Base64.h"
#include "platform/log/Log.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>

namespace skid {

namespace {

// High nibble first, two digits a byte: 0xD4 becomes "D4". The unsigned type keeps the shifted
// index within 0 to 15.
std::string UpperHex(const unsigned char* bytes, size_t count) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text.push_back(DIGITS[bytes[i] >> 4]);
        text.push_back(DIGITS[bytes[i] & 0x0F]);
    }
    return text;
}

}  // namespace

std::string Digest::Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
        length != MD5_BYTES) {
        Log::Error("Digest: MD5 is not available from the crypto library");
        return {};
    }
    return UpperHex(digest, length);
}

std::string Digest::HmacSha256(std::string_view key, std::string_view message) {
    // HMAC takes the key length as an int, so a longer key is refused before the cast below could
    // change its length.
    if (key.size() > static_cast<size_t>(INT_MAX)) {
        Log::Error("Digest: an HMAC key of {} bytes is too long", key.size());
        return {};
    }
    // Some OpenSSL 3 releases fail HMAC on a null key pointer even with length 0, which an empty
    // string_view may carry.
    static const unsigned char EMPTY_KEY = 0;
    const void* keyBytes = key.empty() ? &EMPTY_KEY : static_cast<const void*>(key.data());
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac,
             &length) == nullptr ||
        length != SHA256_BYTES) {
        Log::Error("Digest: HMAC-SHA256 failed in the crypto library");
        return {};
    }
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string Digest::HmacSha256Base64(std::string_view key, std::string_view message) {
    const std::string mac = HmacSha256(key, message);
    // An empty MAC means HmacSha256 failed and has already logged it. A good one has 32 bytes,
    // which encode to 44 characters.
    return mac.empty() ? std::string() : Base64Encode(mac);
}

// The size check must come first: CRYPTO_memcmp reads a.size() bytes from both sides and would run
// past a shorter b.
bool Digest::SameInConstantTime(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace skid
