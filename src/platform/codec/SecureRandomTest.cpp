/*
 * Tests SecureRandom's results by their properties, since random values cannot be compared with
 * fixed ones: length, difference between draws, and textual form. The UUID tests work as a pair:
 * generated ids must pass IsUuidV4, and a table of hand-written strings pins down what that check
 * accepts.
 */
#include "platform/codec/SecureRandom.h"

#include "platform/codec/Base64.h"

#include <gtest/gtest.h>

#include <set>

namespace skid {
namespace {

TEST(SecureRandom, GivesTheAskedNumberOfFreshBytes) {
    // Zero is a valid request: it gives an engaged result holding no bytes, not a failure.
    for (size_t count : {size_t{0}, size_t{1}, size_t{32}, size_t{4096}}) {
        auto bytes = SecureRandom::Bytes(count);
        ASSERT_TRUE(bytes) << count;
        EXPECT_EQ(bytes->size(), count);
    }
    // 32 bytes repeating, or coming out all zero, would mean no randomness at all.
    auto a = SecureRandom::Bytes(32);
    auto b = SecureRandom::Bytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_NE(*a, std::string(32, '\0'));
    // One byte over the limit is refused with an empty result; it is not cut down to MAX_BYTES.
    EXPECT_FALSE(SecureRandom::Bytes(SecureRandom::MAX_BYTES + 1));
}

TEST(SecureRandom, Base64TextDecodesToTheAskedLength) {
    auto text = SecureRandom::Base64Text(32);
    ASSERT_TRUE(text);
    // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes make 11 groups, so 44
    // characters with padding.
    EXPECT_EQ(text->size(), 44u);
    auto decoded = Base64Decode(*text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), 32u);
}

TEST(SecureRandom, UuidsAreVersion4InCanonicalFormAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto id = SecureRandom::UuidV4();
        ASSERT_TRUE(id);
        EXPECT_TRUE(SecureRandom::IsUuidV4(*id)) << *id;
        seen.insert(*id);
    }
    // The set drops duplicates, so a single repeated id would leave fewer than 64.
    EXPECT_EQ(seen.size(), 64u);
}

// In the accepted rows the third group starts with 4 (the version) and the fourth with 8 or b (the
// variant).
TEST(SecureRandom, RecognisesOnlyCanonicalVersion4Uuids) {
    const struct {
        const char* text;
        bool want;
    } cases[] = {
        {"3f2b8c1e-9d4a-4e5f-8a6b-7c8d9e0f1a2b", true},
        {"3f2b8c1e-9d4a-4e5f-ba6b-7c8d9e0f1a2b", true},
        {"3F2B8C1E-9D4A-4E5F-8A6B-7C8D9E0F1A2B", false},  // upper case: not what we write
        {"3f2b8c1e-9d4a-1e5f-8a6b-7c8d9e0f1a2b", false},  // version 1
        {"3f2b8c1e-9d4a-4e5f-ca6b-7c8d9e0f1a2b", false},  // another variant
        {"3f2b8c1e9d4a-4e5f-8a6b-7c8d9e0f1a2b0", false},  // dash moved
        {"3f2b8c1e-9d4a-4e5f-8a6b-7c8d9e0f1a2", false},   // short
        {"3f2b8c1e-9d4a-4e5f-8a6b-7c8d9e0f1a2b\n", false},
        {"00000000-0000-0000-0000-000000000000", false},
        {"", false},
    };
    for (auto c : cases) EXPECT_EQ(SecureRandom::IsUuidV4(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace skid
