#include "platform/codec/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace skid {

namespace {

// OpenSSL takes lengths as int; longer inputs go in pieces of whole 3-byte groups (encoding) or
// 4-character groups (decoding), so only the last piece can carry padding.
constexpr size_t ENCODE_PIECE_BYTES = 3 * 1024 * 1024;
constexpr size_t DECODE_PIECE_CHARS = 4 * 1024 * 1024;

// The 6-bit value of an alphabet character, or -1.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

size_t PaddingOf(std::string_view text) {
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    return padding;
}

// One '=' leaves 2 unused bits in the last character, two leave 4; both must be zero.
bool IsCanonical(std::string_view text, size_t padding) {
    if (padding == 0) return true;
    const int last = SextetOf(text[text.size() - 1 - padding]);
    const int unusedMask = padding == 1 ? 0x3 : 0xF;
    return (last & unusedMask) == 0;
}

bool IsStandardEncoding(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    const size_t padding = PaddingOf(text);
    const std::string_view data = text.substr(0, text.size() - padding);
    if (!std::all_of(data.begin(), data.end(), [](char c) { return SextetOf(c) >= 0; })) return false;
    return IsCanonical(text, padding);
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
    // Written in place, with room for the NUL that EVP_EncodeBlock puts after each piece's text;
    // every piece but the last is a multiple of three bytes, so the pieces' texts join up.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    size_t written = 0;
    while (!bytes.empty()) {
        const size_t take = std::min(bytes.size(), ENCODE_PIECE_BYTES);
        written += static_cast<size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                                       static_cast<int>(take)));
        bytes.remove_prefix(take);
    }
    out.resize(written);
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    // OpenSSL's decoder skips surrounding whitespace and accepts '=' where it should not, so the
    // text is checked here first.
    if (!IsStandardEncoding(text)) return std::nullopt;
    const size_t padding = PaddingOf(text);
    std::string out(text.size() / 4 * 3, '\0');
    size_t written = 0;
    while (!text.empty()) {
        const size_t take = std::min(text.size(), DECODE_PIECE_CHARS);
        const int decoded =
            EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(take));
        if (decoded < 0) return std::nullopt;
        written += static_cast<size_t>(decoded);
        text.remove_prefix(take);
    }
    // EVP_DecodeBlock decodes each '=' as a zero byte; the true length is shorter by the padding.
    out.resize(written - padding);
    return out;
}

}  // namespace skid
