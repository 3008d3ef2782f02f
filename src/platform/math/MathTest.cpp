/*
 * Pins the numeric helpers at the inputs where they are easiest to get wrong: empty ranges,
 * wrap-around, overflow, ties, NaN and the ends of curves. Most tests run a small table of inputs
 * and expected values and print the failing input. Exact comparison is used where a result must be
 * exact, and a tolerance where float rounding is expected.
 */
#include "platform/math/AnimationCurve.h"
#include "platform/math/Mathf.h"
#include "platform/math/Random.h"
#include "platform/math/Rotation.h"
#include "platform/math/Saturating.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>

namespace skid {
namespace {

TEST(Mathf, HelpersAreDefinedAtTheirEdges) {
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 2.0f, 2.0f), 1.0f);  // a zero-length ramp is finished, not NaN
    EXPECT_EQ(Mathf::InverseLerp(2.0f, 2.0f, 1.0f), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 15.0f), 1.0f);
    EXPECT_EQ(Mathf::Lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_EQ(Mathf::Repeat(7.5f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.0f, 360.0f), 359.0f);
    // The shorter way from 350 to 10 crosses zero, so the result is +20 and not -340; swapping the
    // angles flips the sign.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.0f, 10.0f), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.0f, 350.0f), -20.0f);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
}

// Levels and values are parallel arrays. Level 19.5 lies 13.5 / 14 of the way from 6 to 20, so the
// top speed is 110 + 30 x 0.9643 = 138.93.
TEST(Mathf, LerpCurvesInterpolateAndHoldTheirEndValues) {
    constexpr std::array<float, 4> levels = {0, 6, 20, 1000};
    constexpr std::array<float, 4> topSpeed = {90, 110, 140, 160};
    constexpr std::array<float, 4> opponentRatio = {0.5f, 0.7f, 0.8f, 0.9f};
    const struct {
        std::span<const float> values;
        float level;
        float want;
    } cases[] = {
        {topSpeed, 0, 90},           {topSpeed, 3, 100},          {topSpeed, 6, 110},
        {topSpeed, 19.5f, 138.93f},  {topSpeed, 999, 159.98f},    {topSpeed, 1000, 160},
        {topSpeed, 5000, 160},       {topSpeed, -1, 90},          {opponentRatio, 1000, 0.9f},
        {opponentRatio, 1e9f, 0.9f}, {opponentRatio, -100, 0.5f},
    };
    for (auto c : cases)
        EXPECT_NEAR(Mathf::EvaluateLerpCurve(levels, c.values, c.level), c.want, 0.005f) << c.level;

    constexpr std::array<float, 1> single = {7};
    EXPECT_EQ(Mathf::EvaluateLerpCurve(single, single, 100), 7);
    // Four levels against one value do not pair up, and the result is 0, as it is for empty
    // arrays.
    EXPECT_EQ(Mathf::EvaluateLerpCurve(levels, single, 3), 0);
    EXPECT_EQ(Mathf::EvaluateLerpCurve({}, {}, 3), 0);
}

TEST(Saturating, SumsHoldAtTheEndsOfTheRangeAndRoundingIsHalfToEven) {
    constexpr int64_t MAX = Saturating::MAX;
    constexpr int64_t MIN = Saturating::MIN;
    EXPECT_EQ(Saturating::Add(MAX, 1), MAX);
    EXPECT_EQ(Saturating::Add(MIN, -1), MIN);
    EXPECT_EQ(Saturating::Add(40, 2), 42);
    EXPECT_EQ(Saturating::Subtract(MIN, 1), MIN);
    EXPECT_EQ(Saturating::Subtract(MAX, -1), MAX);
    // The true product is about 1.5 times the maximum, so it holds at the limit; a negative factor
    // sends it to the other end.
    EXPECT_EQ(Saturating::Multiply(MAX / 2, 3), MAX);
    EXPECT_EQ(Saturating::Multiply(MAX / 2, -3), MIN);
    EXPECT_EQ(Saturating::Multiply(-6, 7), -42);
    // A plain cast would keep the low 32 bits of 2^40, which are all zero.
    EXPECT_EQ(Saturating::ToInt32(int64_t{1} << 40), INT32_MAX);
    EXPECT_EQ(Saturating::ToInt32(-(int64_t{1} << 40)), INT32_MIN);

    // The ties 2.5 and 3.5 go to the even neighbours 2 and 4, while 2.51 is no tie and rounds up
    // to 3. Values beyond the range stop at its ends and NaN becomes 0.
    const struct {
        double value;
        int64_t truncated;
        int64_t rounded;
    } cases[] = {{2.5, 2, 2},    {3.5, 3, 4},       {-2.5, -2, -2},     {2.51, 2, 3},
                 {-2.7, -2, -3}, {1e300, MAX, MAX}, {-1e300, MIN, MIN}, {std::nan(""), 0, 0}};
    for (auto c : cases) {
        EXPECT_EQ(Saturating::Truncate(c.value), c.truncated) << c.value;
        EXPECT_EQ(Saturating::RoundHalfToEven(c.value), c.rounded) << c.value;
    }
}

TEST(Rotation, EulerAnglesApplyZThenXThenYAndReadBackInZeroTo360) {
    const glm::vec3 cases[] = {{0, 90, 0}, {30, 45, 10}, {-20, -90, 0}, {10, 200, 350}, {0, 0, 0}};
    for (auto angles : cases) {
        glm::quat q = Rotation::Euler(angles);
        // Quaternion products apply the rightmost factor first, so this spells out z, then x, then
        // y.
        glm::quat manual = Rotation::AngleAxis(angles.y, Rotation::UP) *
                           Rotation::AngleAxis(angles.x, Rotation::RIGHT) *
                           Rotation::AngleAxis(angles.z, Rotation::FORWARD);
        EXPECT_LT(Rotation::Angle(q, manual), 1e-3f);
        glm::vec3 back = Rotation::ToEuler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Compares rotations, not angles, because the angles may come back in another form: a
        // pitch of -20 reads back as 340.
        EXPECT_LT(Rotation::Angle(Rotation::Euler(back), q), 1e-2f)
            << angles.x << " " << angles.y << " " << angles.z;
    }
    // Positive yaw turns forward (+z) towards +x; positive pitch tips the nose down.
    glm::vec3 yawed = Rotation::Euler(0, 90, 0) * Rotation::FORWARD;
    EXPECT_NEAR(yawed.x, 1.0f, 1e-6f);
    glm::vec3 pitched = Rotation::Euler(90, 0, 0) * Rotation::FORWARD;
    EXPECT_NEAR(pitched.y, -1.0f, 1e-6f);
    EXPECT_NEAR(Rotation::Yaw({1, 0, 0}), 90.0f, 1e-4f);
    glm::vec3 looked = Rotation::LookRotation({1, 0, 1}) * Rotation::FORWARD;
    // The direction {1, 0, 1} is not of unit length, yet the rotated forward vector is, so its x
    // is the square root of one half.
    EXPECT_NEAR(looked.x, std::sqrt(0.5f), 1e-5f);
}

TEST(AnimationCurve, LinearKeysGiveStraightSegmentsAndHoldTheirEnds) {
    auto curve = AnimationCurve::Linear({{0, 90}, {10, 120}, {100, 160}});
    const struct {
        float time, want;
    } cases[] = {{-5, 90}, {0, 90}, {5, 105}, {10, 120}, {55, 140}, {100, 160}, {1000, 160}};
    for (auto c : cases) EXPECT_NEAR(curve.Evaluate(c.time), c.want, 1e-4f) << c.time;
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0.0f);
    EXPECT_EQ(AnimationCurve::Constant(4).Evaluate(-100), 4.0f);
}

TEST(AnimationCurve, HermiteTangentsShapeTheSegmentAndInfiniteOnesStep) {
    // Flat tangents: an ease in and out, half way at the middle, slow near the ends.
    AnimationCurve ease({{0, 0, 0, 0}, {1, 1, 0, 0}});
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    // With flat tangents only the end value counts, with weight 3t² - 2t³: at 0.1 that is 0.03 -
    // 0.002 = 0.028.
    EXPECT_NEAR(ease.Evaluate(0.1f), 0.028f, 1e-6f);
    AnimationCurve step({{0, 2, 0, INFINITY}, {1, 5, INFINITY, 0}});
    // The step holds the left value right up to the next key and jumps exactly at its time.
    EXPECT_EQ(step.Evaluate(0.99f), 2.0f);
    EXPECT_EQ(step.Evaluate(1.0f), 5.0f);
}

TEST(Random, TheSameSeedGivesTheSameNumbersAndRangesKeepTheirBounds) {
    Random a(42);
    Random b(42);
    Random other(43);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        uint32_t x = a.NextUInt();
        EXPECT_EQ(x, b.NextUInt());
        // Two seeds may agree on a single draw by chance, so one difference in the whole run is
        // enough.
        differs |= x != other.NextUInt();
    }
    EXPECT_TRUE(differs);

    // Pinned: seeded races depend on these never changing with the compiler or the machine.
    Random pinned(2026);
    EXPECT_EQ(pinned.NextUInt(), 1032183117u);
    EXPECT_EQ(pinned.NextUInt(), 3932207154u);
    EXPECT_EQ(pinned.NextUInt(), 128566115u);
    Random pinnedRanges(2026);
    EXPECT_FLOAT_EQ(pinnedRanges.Range(0.0f, 1.0f), 0.24032386f);
    // Each Range call here takes one number from the generator: the float comes from the first
    // pinned value, 1032183117 / 2^32 = 0.2403, and 154 is the remainder of the second,
    // 3932207154, divided by 1000.
    EXPECT_EQ(pinnedRanges.Range(0, 1000), 154);

    Random r(7);
    bool sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        int v = r.Range(0, 3);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 3);
        // The integer maximum is exclusive, so 2 is the largest value of Range(0, 3) and must turn
        // up; the float range may touch its upper bound.
        sawMax |= v == 2;
        float f = r.Range(-1.5f, 2.5f);
        EXPECT_GE(f, -1.5f);
        EXPECT_LE(f, 2.5f);
    }
    EXPECT_TRUE(sawMax);
    EXPECT_EQ(r.Range(5, 5), 5);
    // An empty or reversed range returns its first argument.
    EXPECT_EQ(r.Range(5, 2), 5);
}

}  // namespace
}  // namespace skid
