/*
 * Draws bytes from getrandom and shapes them into Base64 text, version 4 UUIDs and 64-bit
 * integers. The generators go through Bytes, which holds the size limit, the retry loop and the
 * logging, and they pass its empty result on without logging again. IsUuidV4 works on text alone
 * and accepts the form UuidV4 produces.
 */
#include "platform/codec/SecureRandom.h"

#include "platform/codec/Base64.h"
#include "platform/log/Log.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace skid {

namespace {

constexpr size_t UUID_BYTES = 16;
constexpr size_t UUID_TEXT_LENGTH = 36;

// Text offsets of the dashes in the 8-4-4-4-12 grouping.
bool IsDashPosition(size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

bool IsLowerHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::optional<std::string> SecureRandom::Bytes(size_t count) {
    if (count > MAX_BYTES) {
        Log::Error("SecureRandom: {} bytes asked for at once; refused", count);
        return std::nullopt;
    }
    // A count of zero skips the loop and gives an empty string, which is a success and distinct
    // from none.
    std::string bytes(count, '\0');
    size_t filled = 0;
    // getrandom may return fewer bytes than asked, or be interrupted by a signal.
    while (filled < count) {
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            // An interrupted call stored nothing, so the same remaining range is asked for again.
            if (errno == EINTR) continue;
            Log::Error("SecureRandom: the system source failed: {}", std::strerror(errno));
            return std::nullopt;
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

std::optional<std::string> SecureRandom::Base64Text(size_t count) {
    auto bytes = Bytes(count);
    if (!bytes) return std::nullopt;
    return Base64Encode(*bytes);
}

std::optional<std::string> SecureRandom::UuidV4() {
    auto bytes = Bytes(UUID_BYTES);
    if (!bytes) return std::nullopt;
    auto* b = reinterpret_cast<unsigned char*>(bytes->data());
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(UUID_TEXT_LENGTH);
    for (size_t i = 0; i < UUID_BYTES; ++i) {
        // Counted in bytes, not characters: a dash before byte 4 falls at text offset 8, since
        // each byte makes two digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(DIGITS[b[i] >> 4]);
        text.push_back(DIGITS[b[i] & 0x0F]);
    }
    return text;
}

std::optional<uint64_t> SecureRandom::Uint64() {
    auto bytes = Bytes(sizeof(uint64_t));
    if (!bytes) return std::nullopt;
    uint64_t value = 0;
    // Copied in the host's byte order, which does not matter for random bits; memcpy avoids an
    // unaligned read.
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
}

bool SecureRandom::IsUuidV4(const std::string& text) {
    if (text.size() != UUID_TEXT_LENGTH) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsDashPosition(i) ? text[i] != '-' : !IsLowerHexDigit(text[i])) return false;
    }
    // Offset 19 is the high digit of byte 8, whose top bits UuidV4 sets to 10, leaving 8, 9, a or
    // b. Offset 14 is the high digit of byte 6, the version.
    const char variant = text[19];
    return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'b');
}

}  // namespace skid
