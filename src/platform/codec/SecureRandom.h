#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace skid {

// Bytes from the operating system's secure source (getrandom), for identifiers and keys that must
// not be guessable. Not the seedable `Random`: nothing here repeats between runs.
//
// The kernel source does not fail once the machine has booted; should it fail all the same, the
// answer is none (logged) rather than something predictable.
class SecureRandom {
public:
    // bytes: one request larger than this is refused, so a bad size cannot exhaust memory.
    static constexpr size_t MAX_BYTES = size_t{1} << 20;

    static std::optional<std::string> Bytes(size_t count);
    // The Base64 text of `count` fresh bytes (44 characters for 32 bytes).
    static std::optional<std::string> Base64Text(size_t count);
    // A version 4 UUID in the canonical form, lower-case: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" where
    // y is one of 8, 9, a, b.
    static std::optional<std::string> UuidV4();
    static std::optional<uint64_t> Uint64();

    // True for text in exactly the form UuidV4 makes: lower case, version 4, the RFC 4122 variant.
    static bool IsUuidV4(const std::string& text);
};

}  // namespace skid
