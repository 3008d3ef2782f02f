#pragma once

#include <string>
#include <string_view>

namespace skid {

// The digests the framework signs and names things with (OpenSSL underneath). Inputs are taken as
// the bytes they hold; a text is hashed as its ASCII/UTF-8 bytes.
class Digest {
public:
    static constexpr size_t MD5_BYTES = 16;
    static constexpr size_t SHA256_BYTES = 32;

    // MD5 as 32 upper-case hexadecimal digits. Empty (logged) only when the library cannot make
    // it, e.g. MD5 disabled by a FIPS-only configuration.
    static std::string Md5Hex(std::string_view bytes);

    // HMAC-SHA256 of `message` under `key`: the 32 raw bytes, or empty (logged) on a library
    // failure. Any key length works, the empty key included.
    static std::string HmacSha256(std::string_view key, std::string_view message);
    // The same in Base64 (44 characters), or empty on failure.
    static std::string HmacSha256Base64(std::string_view key, std::string_view message);

    // Whether two secrets (a signature, a token) are the same, in a time that tells nothing of
    // where they differ; only a difference in length answers early.
    static bool SameInConstantTime(std::string_view a, std::string_view b);
};

}  // namespace skid
