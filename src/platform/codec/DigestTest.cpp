/*
 * Checks the digests against published test vectors, so that agreement does not rest on this code
 * alone. MD5 is compared as the upper-case text it returns, while raw MACs are turned into
 * lower-case hex first to match their table. Further cases cover zero bytes inside the input, the
 * Base64 form and the comparison of secrets.
 */
#include "platform/codec/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace skid {
namespace {

// Reading each byte as unsigned matters: a negative char from 0x80 upwards would index outside
// DIGITS.
std::string LowerHex(const std::string& bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(DIGITS[b >> 4]);
        text.push_back(DIGITS[b & 0x0F]);
    }
    return text;
}

// Takes an int so that values such as 0xaa can be passed without a narrowing cast at each call.
std::string Repeated(int byte, size_t count) {
    return std::string(count, static_cast<char>(byte));
}

// The lengths reach around MD5's 64-byte block: the 62-character message leaves no room for the
// padding and length in its first block, and the 80-digit one fills more than a block by itself.
TEST(Digest, Md5MatchesTheRfc1321SuiteInUpperCaseHex) {
    const struct {
        const char* message;
        const char* want;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"a", "0CC175B9C0F1B6A831C399E269772661"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
        {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "D174AB98D277D9F5A5611C2C9F419D9F"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (auto c : cases) EXPECT_EQ(Digest::Md5Hex(c.message), c.want) << '"' << c.message << '"';
}

TEST(Digest, Md5HashesEmbeddedZeroBytes) {
    // A C-string shortcut would stop at the first zero and hash "a".
    EXPECT_NE(Digest::Md5Hex(std::string("a\0b", 3)), Digest::Md5Hex("a"));
}

TEST(Digest, HmacSha256MatchesRfc4231) {
    std::string key4;
    // The key is the 25 bytes 0x01 to 0x19 in rising order.
    for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<char>(i));
    const struct {
        const char* name;
        std::string key;
        std::string message;
        const char* want;
    } cases[] = {
        {"case 1", Repeated(0x0b, 20), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3", Repeated(0xaa, 20), Repeated(0xdd, 50),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 4", key4, Repeated(0xcd, 50),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"case 6: key longer than a block", Repeated(0xaa, 131),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"empty key and message", "", "", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    // The key lengths cover both HMAC paths: up to 64 bytes a key is zero-padded to the block,
    // while the 131-byte key is hashed first. The last case passes an empty key, for which
    // HmacSha256 substitutes a non-null pointer.
    for (const auto& c : cases) {
        const std::string mac = Digest::HmacSha256(c.key, c.message);
        EXPECT_EQ(mac.size(), Digest::SHA256_BYTES) << c.name;
        EXPECT_EQ(LowerHex(mac), c.want) << c.name;
    }
}

// Same key and message as case 2 above, so the two expectations can be checked against each other:
// the MAC starts 5b dc c1, which is "W9zB" in Base64.
TEST(Digest, HmacSha256Base64IsTheStandardTextOfTheMac) {
    EXPECT_EQ(Digest::HmacSha256Base64("Jefe", "what do ya want for nothing?"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
}

}  // namespace
}  // namespace skid

// The unequal pairs differ in the last byte, the first byte, the length, or behind an embedded
// zero. The last two would pass as equal if the comparison stopped at that zero.
TEST(Digest, SameInConstantTimeComparesEveryByteAndTheLength) {
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {{"", "", true},
                 {"token", "token", true},
                 {"token", "tokeN", false},
                 {"token", "Token", false},
                 {"token", "token ", false},
                 {"tok", "token", false},
                 {std::string("a\0b", 3), std::string("a\0c", 3), false},
                 {std::string("a\0b", 3), "a", false}};
    for (const auto& c : cases)
        EXPECT_EQ(skid::Digest::SameInConstantTime(c.a, c.b), c.same) << c.a << "|" << c.b;
}
