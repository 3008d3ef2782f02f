#include "scenes/OpponentTemplates.h"
#include "scenes/Themes.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace QNScenes {
namespace {

// CIELAB of a colour as the window shows it (the renderer writes the channels as they are, so they
// are read as sRGB), under the D65 white.
glm::vec3 Lab(const glm::vec4& colour) {
    auto linear = [](float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); };
    const float r = linear(colour.r), g = linear(colour.g), b = linear(colour.b);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) {
        return t > 216.0f / 24389.0f ? std::cbrt(t) : (24389.0f / 27.0f * t + 16.0f) / 116.0f;
    };
    return {116.0f * f(y) - 16.0f, 500.0f * (f(x) - f(y)), 200.0f * (f(y) - f(z))};
}

// The CIE76 colour difference: about 2 is just noticeable, 40 reads as another colour at a glance.
float ColourDifference(const glm::vec4& a, const glm::vec4& b) {
    const glm::vec3 d = Lab(a) - Lab(b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A small car seen from the race camera must stand out from the road it drives on, whatever the
// level's theme: a brown car on the clay road, or a white one on snow, is lost.
constexpr float MIN_DIFFERENCE_FROM_ROAD = 40.0f;

TEST(OpponentPalette, EveryOpponentPaintStandsOutFromEveryThemesRoad) {
    const auto paints = OpponentTemplates::BodyPaints();
    ASSERT_EQ(paints.size(), OpponentTemplates::CarModels().size() + OpponentTemplates::KartModels().size());
    for (const QNGameplay::Theme& theme : Themes::All())
        for (size_t i = 0; i < paints.size(); ++i)
            EXPECT_GE(ColourDifference(paints[i], theme.m_track), MIN_DIFFERENCE_FROM_ROAD)
                << "paint " << i << " on the road of " << theme.clientID;
}

TEST(OpponentPalette, TheMeasureTellsTheColoursThatVanishFromThoseThatRead) {
    const glm::vec4 clay{0.47f, 0.33f, 0.27f, 1.0f};
    EXPECT_LT(ColourDifference({0.45f, 0.28f, 0.15f, 1.0f}, clay), MIN_DIFFERENCE_FROM_ROAD);  // brown
    EXPECT_LT(ColourDifference({0.92f, 0.92f, 0.95f, 1.0f}, {0.72f, 0.80f, 0.88f, 1.0f}),
              MIN_DIFFERENCE_FROM_ROAD);  // white on snow
    EXPECT_GT(ColourDifference({0.60f, 0.85f, 0.10f, 1.0f}, clay), MIN_DIFFERENCE_FROM_ROAD);  // lime
    EXPECT_NEAR(ColourDifference(clay, clay), 0.0f, 1e-4f);
}

TEST(OpponentPalette, NoTwoOpponentCarsShareALook) {
    const auto paints = OpponentTemplates::BodyPaints();
    const size_t cars = OpponentTemplates::CarModels().size();
    for (size_t i = 0; i < cars; ++i)
        for (size_t j = i + 1; j < cars; ++j)
            EXPECT_GT(ColourDifference(paints[i], paints[j]), 20.0f) << i << " and " << j;
}

}  // namespace
}  // namespace QNScenes
