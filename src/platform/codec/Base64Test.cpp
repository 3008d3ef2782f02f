#include "platform/codec/Base64.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

TEST(Base64, MatchesTheStandardVectors) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"},
                 {"\xfb\xff", "+/8="}};
    for (auto c : cases) {
        EXPECT_EQ(Base64Encode(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(Base64Decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecodesToTheExactLength) {
    // Trailing zero bytes are where a decoder that keeps OpenSSL's padding bytes goes wrong.
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    std::string large(5'000'001, '\0');  // longer than one OpenSSL piece, not a multiple of 3
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7);
    const std::string cases[] = {std::string(1, '\0'),
                                 std::string(2, '\0'),
                                 std::string(3, '\0'),
                                 std::string("a\0", 2),
                                 allBytes,
                                 large};
    for (const auto& bytes : cases) {
        const auto decoded = Base64Decode(Base64Encode(bytes));
        ASSERT_TRUE(decoded) << bytes.size();
        EXPECT_EQ(decoded->size(), bytes.size());
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(Base64, RejectsAnythingButTheStandardForm) {
    const std::string cases[] = {
        "Zg",
        "Zg=",
        "Zm9vY",  // length not a multiple of 4
        "Z===",
        "====",
        "Zm9v====",  // too much padding
        "Zg==Zg==",
        "Z=g=",  // padding before the end
        "Zm9v\n",
        " Zm9v",
        "Zm 9v",  // whitespace
        "Zm-_",
        "Zm9v!A==",  // outside the alphabet (URL-safe, punctuation)
        "Zh==",
        "Zm9=",  // non-zero unused bits
        std::string("Zm\0v", 4),
    };
    for (const auto& text : cases) EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace skid
