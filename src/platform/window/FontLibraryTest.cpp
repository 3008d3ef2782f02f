#include "platform/window/FontLibrary.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

TEST(FontLibrary, AsksForARebuildOnlyForCharactersTheAtlasDoesNotHoldYet) {
    FontLibrary fonts;
    const struct {
        const char* text;
        bool added;
    } cases[] = {
        {"Skidline 1st ÄÖü Ωλ Привет", false},  // in the atlas from the start
        {"李小龙", true},
        {"小李", false},  // both already asked for
        {"김민준 さくら", true},
        {"\xF0\x9F\x8F\x81", false},  // beyond 16 bits: cannot be drawn, never asked for
        {"\xE6\x9D", false},          // a cut-off sequence reads as the replacement character
        {"a\xC0\xAF"
         "b\xFF",
         false},  // overlong and invalid bytes too
    };
    for (const auto& c : cases) EXPECT_EQ(fonts.Require(c.text), c.added) << c.text;
    EXPECT_TRUE(fonts.Covers(0x674E));
    EXPECT_TRUE(fonts.Covers(0xAE40));
    EXPECT_FALSE(fonts.Covers(0x1F3C1));
}

}  // namespace
}  // namespace skid
