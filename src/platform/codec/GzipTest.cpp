/*
 * Tests compression and both decompressors, using a fixed stream from another encoder and streams
 * made here. Besides round trips, most of the work is in rejection: truncated, damaged or trailing
 * data and output above the limit must give no result instead of a partial one. The damage tests
 * rely on the byte layout of the fixed stream: header at 0 to 9, deflate data at 10 to 16, CRC-32
 * at 17 to 20, length at 21 to 24.
 */
#include "platform/codec/Gzip.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace skid {
namespace {

// `printf 'hello' | gzip -n`: made by another encoder, so a decoder that only agrees with our own
// compressor still fails here.
const unsigned char HELLO_GZIP[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x03, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x07, 0x00, 0x86,
                                    0xa6, 0x10, 0x36, 0x05, 0x00, 0x00, 0x00};
constexpr size_t NO_LIMIT = SIZE_MAX;

// The explicit size is needed because the stream contains zero bytes, where a C-string constructor
// would stop.
std::string HelloGzip() {
    return std::string(reinterpret_cast<const char*>(HELLO_GZIP), sizeof HELLO_GZIP);
}

// Bytes that deflate barely shrinks, from a fixed-seed linear congruential generator.
std::string NoiseBytes(size_t count) {
    std::string bytes(count, '\0');
    uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods,
        // which deflate could exploit.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Gzip, RoundTripsAndWritesGzipMembers) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
    // The two 3,000,000-byte inputs pull in opposite directions: the run of 'z' overfills the 64
    // KiB output buffer on inflating, the noise already on compressing.
    const std::string cases[] = {"", "hello", allBytes, std::string(3'000'000, 'z'), NoiseBytes(3'000'000)};
    for (const auto& original : cases) {
        const std::string gzip = GzipCompress(original);
        ASSERT_GE(gzip.size(), 18u) << original.size();  // 10-byte header, 8-byte trailer
        EXPECT_EQ(static_cast<unsigned char>(gzip[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(gzip[1]), 0x8b);
        EXPECT_EQ(GzipDecompress(gzip, NO_LIMIT), original) << original.size();
    }
}

TEST(Gzip, DecodesAnotherEncodersStreamAndConcatenatedMembers) {
    EXPECT_EQ(GzipDecompress(HelloGzip(), NO_LIMIT), "hello");
    EXPECT_EQ(GzipDecompress(HelloGzip() + GzipCompress(" world"), NO_LIMIT), "hello world");
}

TEST(Gzip, RejectsEveryTruncation) {
    const std::string gzip = HelloGzip();
    // Length 0 is included, so empty input counts as truncated too. The full length is left out,
    // being the valid stream.
    for (size_t length = 0; length < gzip.size(); ++length)
        EXPECT_EQ(GzipDecompress(gzip.substr(0, length), NO_LIMIT), std::nullopt) << length;
}

TEST(Gzip, RejectsDamagedStreams) {
    const struct {
        size_t offset;
        const char* part;
    } cases[] = {{0, "magic"}, {2, "method"}, {11, "deflate data"}, {17, "CRC-32"}, {21, "length"}};
    for (auto c : cases) {
        std::string gzip = HelloGzip();
        // Flipping one bit is enough: at offset 21 the stored length 5 becomes 4, while five bytes
        // were inflated.
        gzip[c.offset] = static_cast<char>(gzip[c.offset] ^ 0x01);
        EXPECT_EQ(GzipDecompress(gzip, NO_LIMIT), std::nullopt) << c.part;
    }
}

TEST(Gzip, RejectsTrailingGarbage) {
    // After a complete member, the decoder expects another header. The last trailer has the right
    // magic bytes but ends there, so it fails as a truncated member.
    const std::string trailers[] = {"x", std::string(1, '\0'), std::string(8, '\0'), "\x1f\x8b"};
    for (const auto& trailer : trailers)
        EXPECT_EQ(GzipDecompress(HelloGzip() + trailer, NO_LIMIT), std::nullopt) << trailer.size();
}

TEST(Gzip, PrefixReadsExactlyTheNamedLength) {
    const std::string original = NoiseBytes(200'000);
    const std::string gzip = GzipCompress(original);
    EXPECT_EQ(GzipDecompressPrefix(gzip, original.size()), original);
    EXPECT_EQ(GzipDecompressPrefix(gzip, 1000), original.substr(0, 1000));  // a longer stream is cut
    // One byte more than the stream holds: it ends before the prefix is filled.
    EXPECT_EQ(GzipDecompressPrefix(gzip, original.size() + 1), std::nullopt);
    EXPECT_EQ(GzipDecompressPrefix(GzipCompress(""), 0), "");
    // A stream that ends at the length still has its trailer checked.
    std::string damagedCrc = HelloGzip();
    damagedCrc[17] = static_cast<char>(damagedCrc[17] ^ 0x01);
    EXPECT_EQ(GzipDecompressPrefix(damagedCrc, 5), std::nullopt);
    // Twenty bytes hold all the deflate data but just three of the four CRC bytes, so "hello" is
    // complete and its trailer is not.
    EXPECT_EQ(GzipDecompressPrefix(HelloGzip().substr(0, 20), 5), std::nullopt);
    // Even a zero-length prefix needs a valid gzip header.
    EXPECT_EQ(GzipDecompressPrefix("not gzip", 0), std::nullopt);
}

TEST(Gzip, StopsAtTheOutputLimit) {
    const std::string original(10'000'000, '\0');
    const std::string bomb = GzipCompress(original);
    ASSERT_LT(bomb.size(), 100'000u);
    EXPECT_EQ(GzipDecompress(bomb, original.size()), original);
    // The limit is inclusive: the exact size passes above, one byte less fails.
    EXPECT_EQ(GzipDecompress(bomb, original.size() - 1), std::nullopt);
    EXPECT_EQ(GzipDecompress(bomb, 1'000'000), std::nullopt);
    EXPECT_EQ(GzipDecompress(HelloGzip(), 5), "hello");
    EXPECT_EQ(GzipDecompress(HelloGzip(), 4), std::nullopt);
    EXPECT_EQ(GzipDecompress(GzipCompress(""), 0), "");
}

}  // namespace
}  // namespace skid
