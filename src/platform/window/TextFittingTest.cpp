#include "platform/window/TextFitting.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace skid {
namespace {

// Dear ImGui's own font: built in memory, no display or font file needed.
class TextFittingTest : public ::testing::Test {
protected:
    TextFittingTest() {
        m_font = m_atlas.AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        m_atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    }
    float WidthOf(std::string_view text, float size) const {
        return TextFitting::Width(*m_font, size, {text});
    }

    ImFontAtlas m_atlas;
    ImFont* m_font = nullptr;
};

TEST_F(TextFittingTest, ANumberWiderThanItsBoxStaysOnOneLineUnlessItWraps) {
    const float size = 110.0f;
    const float narrow = WidthOf("10", size) * 0.8f;
    EXPECT_EQ(TextFitting::Lines(*m_font, size, "10", narrow, true).size(), 2u)
        << "wrapping breaks the digits";
    EXPECT_EQ(TextFitting::Lines(*m_font, size, "10", narrow, false), std::vector<std::string_view>{"10"});
    EXPECT_EQ(TextFitting::Lines(*m_font, size, "Level\n12", narrow, false),
              (std::vector<std::string_view>{"Level", "12"}))
        << "its own line breaks still count";
}

TEST_F(TextFittingTest, BestFitTakesTheLargestSizeThatFitsDownToTheSmallest) {
    const float largest = 40.0f, smallest = 12.0f;
    const float wide = WidthOf("Christopher", largest);
    const struct {
        const char* what;
        glm::vec2 box;
        bool wrap;
        float low, high;  // the size expected, within the step
    } cases[] = {
        {"room to spare", {wide * 2.0f, 100.0f}, false, largest, largest},
        {"half the width", {wide / 2.0f, 100.0f}, false, largest / 2.0f - 1.0f, largest / 2.0f},
        {"too short for the largest", {wide * 2.0f, 30.0f}, false, 29.0f, 30.0f},
        {"far too small", {4.0f, 4.0f}, false, smallest, smallest},
        // One word cannot wrap onto more lines: it shrinks like an unwrapped text.
        {"one word, wrapping", {wide / 2.0f, 100.0f}, true, largest / 2.0f - 1.0f, largest / 2.0f},
    };
    for (const auto& c : cases) {
        const float size = TextFitting::FitSize(*m_font, "Christopher", c.box, largest, smallest, c.wrap);
        EXPECT_GE(size, c.low) << c.what;
        EXPECT_LE(size, c.high) << c.what;
        if (size > smallest) {
            EXPECT_LE(WidthOf("Christopher", size), c.box.x) << c.what;
        }
    }
    // Two words in a box one word wide and two lines tall wrap and keep the size.
    const float twoLines = WidthOf("Top", largest) * 1.05f;
    EXPECT_FLOAT_EQ(
        TextFitting::FitSize(*m_font, "Top Top", {twoLines, largest * 2.0f}, largest, smallest, true),
        largest);
}

}  // namespace
}  // namespace skid
