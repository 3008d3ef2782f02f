/*
 * Checks the PNG writer by a round trip: a hand-made picture is written into a temporary
 * directory, decoded again with stb_image and compared byte by byte. Writes that cannot succeed
 * must return false.
 */
#include "platform/window/Screenshot.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <filesystem>

namespace skid {
namespace {

Screenshot TwoByTwo() {
    Screenshot shot;
    shot.size = {2, 2};
    shot.rgba = {255, 0, 0,   255, 0,   255, 0,   128,  // top row: red, half-transparent green
                 0,   0, 255, 255, 255, 255, 255, 0};
    return shot;
}

TEST(Screenshot, WritesAnOpaquePngRowsFromTheTop) {
    testing::TempDir dir;
    const std::filesystem::path file = dir.Path() / "shot.png";
    const Screenshot shot = TwoByTwo();
    EXPECT_EQ(shot.Pixel(1, 0), glm::vec4(0.0f, 1.0f, 0.0f, 128.0f / 255.0f));
    EXPECT_EQ(shot.Pixel(2, 0), glm::vec4(0.0f));  // outside
    ASSERT_TRUE(shot.WritePng(file));

    int width = 0, height = 0, channels = 0;
    stbi_uc* read = stbi_load(file.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    // Alphas 128 and 0 in the source must come back as 255 with the colours beside them unchanged,
    // not multiplied by alpha, so the last pixel stays white.
    const uint8_t want[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    for (size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(read[i], want[i]) << "byte " << i;
    stbi_image_free(read);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

TEST(Screenshot, ReportsAPictureItCannotWrite) {
    testing::TempDir dir;
    // The writer is expected to fail on a missing parent directory, not to create it.
    EXPECT_FALSE(TwoByTwo().WritePng(dir.Path() / "missing" / "shot.png"));
    EXPECT_FALSE(Screenshot{}.WritePng(dir.Path() / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "empty.png"));
}

}  // namespace
}  // namespace skid
