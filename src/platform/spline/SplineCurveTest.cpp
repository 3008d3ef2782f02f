#include "platform/spline/SplineCurve.h"

#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace skid {
namespace {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance, const char* what = "") {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

SplineCurve Straight(SplineInterpolation interpolation = SplineInterpolation::CATMULL_ROM) {
    return SplineCurve({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}}, interpolation);
}

// A right-hand quarter turn of radius 100 round CENTRE: from the origin heading +z to (100, 0, 100)
// heading +x.
const glm::vec3 CENTRE{100.0f, 0.0f, 0.0f};
SplineCurve QuarterCircle(int points = 9) {
    std::vector<glm::vec3> p;
    for (int i = 0; i < points; ++i) {
        float angle = 0.5f * Mathf::PI * static_cast<float>(i) / static_cast<float>(points - 1);
        p.push_back(CENTRE + 100.0f * glm::vec3(-std::cos(angle), 0.0f, std::sin(angle)));
    }
    return SplineCurve(p, SplineInterpolation::CATMULL_ROM);
}

// A wiggly track like the generator's: 60 points 50 units apart with sideways swings.
SplineCurve WigglyTrack() {
    std::vector<glm::vec3> p;
    for (int i = 0; i < 60; ++i) {
        float x =
            40.0f * std::sin(static_cast<float>(i) * 0.7f) + 15.0f * std::cos(static_cast<float>(i) * 1.9f);
        p.push_back({x, 3.0f * std::sin(static_cast<float>(i) * 0.3f), 50.0f * static_cast<float>(i)});
    }
    return SplineCurve(p, SplineInterpolation::CATMULL_ROM);
}

TEST(SplineCurve, AStraightLineIsFollowedEvenlyWithAForwardTangentAndRightToPlusX) {
    for (auto interpolation : {SplineInterpolation::CATMULL_ROM, SplineInterpolation::LINEAR}) {
        SplineCurve line = Straight(interpolation);
        for (float tf : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
            ExpectNear(line.GetPoint(tf), {0, 0, 30.0f * tf}, 1e-4f);
            ExpectNear(line.GetTangent(tf), Rotation::FORWARD, 1e-5f);
            glm::quat orientation = line.GetOrientation(tf);
            ExpectNear(orientation * Rotation::RIGHT, Rotation::RIGHT, 1e-5f);
            ExpectNear(orientation * Rotation::UP, Rotation::UP, 1e-5f);
        }
        EXPECT_NEAR(line.GetLength(), 30.0f, 1e-3f);
    }
}

TEST(SplineCurve, CatmullRomPassesThroughEveryControlPointAtItsTf) {
    SplineCurve track = WigglyTrack();
    for (size_t i = 0; i < track.PointCount(); ++i) {
        EXPECT_FLOAT_EQ(track.ControlPointTf(i), static_cast<float>(i) / 59.0f);
        ExpectNear(track.GetPoint(track.ControlPointTf(i)), track.Points()[i], 1e-3f);
    }
}

TEST(SplineCurve, OnACurveTheTangentFollowsTheCircleAndTheRightVectorStaysLevel) {
    SplineCurve arc = QuarterCircle();
    for (float tf : {0.25f, 0.4f, 0.5f, 0.75f}) {  // clear of the end segments
        glm::vec3 radius = arc.GetPoint(tf) - CENTRE;
        EXPECT_NEAR(glm::length(radius), 100.0f, 0.15f) << tf;  // Catmull-Rom hugs the circle closely
        glm::vec3 tangent = arc.GetTangent(tf);
        EXPECT_NEAR(glm::length(tangent), 1.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(tangent, glm::normalize(radius)), 0.0f, 0.01f) << tf;  // along the circle
        glm::vec3 right = arc.GetOrientation(tf) * Rotation::RIGHT;
        EXPECT_NEAR(right.y, 0.0f, 1e-5f);
        // A right-hand turn: the right vector points into the circle.
        EXPECT_LT(glm::dot(right, radius), -99.0f) << tf;
    }
    // The ends carry on straight: there the tangent is the direction of the end segment's chord,
    // turned right by 5.6 degrees at the start (half of one segment's 11.25) and short of +x by as
    // much at the end.
    const auto& p = arc.Points();
    ExpectNear(arc.GetTangent(0.0f), glm::normalize(p[1] - p[0]), 1e-5f, "start");
    ExpectNear(arc.GetTangent(1.0f), glm::normalize(p[8] - p[7]), 1e-5f, "end");
    EXPECT_NEAR(Rotation::Yaw(arc.GetTangent(0.0f)), 5.625f, 0.01f);
    EXPECT_NEAR(Rotation::Yaw(arc.GetTangent(1.0f)), 84.375f, 0.01f);
    EXPECT_NEAR(arc.GetLength(), 0.5f * Mathf::PI * 100.0f, 0.3f);
}

TEST(SplineCurve, TfAndDistanceConvertBothWaysAndGrowTogether) {
    SplineCurve track = WigglyTrack();
    const float length = track.GetLength();
    ASSERT_GT(length, 2900.0f);
    EXPECT_FLOAT_EQ(track.TfToDistance(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(track.TfToDistance(1.0f), length);
    float previousTf = -1.0f;
    for (int i = 0; i <= 200; ++i) {
        const float distance = length * static_cast<float>(i) / 200.0f;
        const float tf = track.DistanceToTf(distance);
        EXPECT_GE(tf, previousTf);
        previousTf = tf;
        EXPECT_NEAR(track.TfToDistance(tf), distance, 1e-3f * length / 1000.0f + 1e-3f) << distance;
    }
    // The table measures the curve, not its chords: half the distance of a uniform line is half the TF.
    SplineCurve line = Straight();
    EXPECT_NEAR(line.DistanceToTf(15.0f), 0.5f, 1e-5f);
    EXPECT_NEAR(line.TfToDistance(0.25f), 7.5f, 1e-4f);
    // Out of range and NaN go to the ends.
    EXPECT_FLOAT_EQ(track.DistanceToTf(-5.0f), 0.0f);
    EXPECT_FLOAT_EQ(track.DistanceToTf(length * 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(track.TfToDistance(7.0f), length);
    EXPECT_FLOAT_EQ(track.TfToDistance(NAN_F), 0.0f);
}

TEST(SplineCurve, DistanceFollowsTheArcOfAnUnevenlySpacedCurve) {
    // TF is even per segment, distance is not: a short first segment and a long second one.
    SplineCurve uneven({{0, 0, 0}, {0, 0, 10}, {0, 0, 100}}, SplineInterpolation::LINEAR);
    EXPECT_NEAR(uneven.TfToDistance(0.5f), 10.0f, 1e-4f);
    EXPECT_NEAR(uneven.DistanceToTf(55.0f), 0.75f, 1e-5f);
}

TEST(SplineCurve, NearestTfOfPointsBesideTheLineIsWhereTheyStandAlongIt) {
    SplineCurve arc = QuarterCircle();
    for (float tf : {0.0f, 0.05f, 0.33f, 0.5f, 0.81f, 1.0f}) {
        glm::vec3 p = arc.GetPoint(tf);
        glm::vec3 right = arc.GetOrientation(tf) * Rotation::RIGHT;
        for (float offset : {-6.0f, 0.0f, 4.0f}) {
            glm::vec3 beside = p + right * offset + glm::vec3(0, 1.5f, 0);
            EXPECT_NEAR(arc.GetNearestTf(beside), tf, 2e-4f) << tf << " offset " << offset;
        }
    }
    // Past the ends the ends are nearest.
    EXPECT_FLOAT_EQ(arc.GetNearestTf({0, 0, -50}), 0.0f);
    EXPECT_FLOAT_EQ(arc.GetNearestTf({150, 0, 100}), 1.0f);
}

TEST(SplineCurve, NearestTfMatchesABruteForceSearchAlongAWigglyTrack) {
    SplineCurve track = WigglyTrack();
    // The answer the refinement must reach: the nearest of very many points on the curve.
    constexpr int DENSE = 200000;
    std::vector<glm::vec3> dense(DENSE + 1);
    for (int i = 0; i <= DENSE; ++i) dense[i] = track.GetPoint(static_cast<float>(i) / DENSE);
    for (int q = 0; q < 60; ++q) {
        const float along = static_cast<float>(q) / 59.0f;
        const glm::vec3 query =
            track.GetPoint(along) + glm::vec3(std::sin(q * 1.3f) * 9.0f, 2.0f, std::cos(q * 0.9f) * 9.0f);
        float best = std::numeric_limits<float>::max();
        for (const glm::vec3& p : dense) best = std::min(best, glm::length(p - query));
        const float found = glm::length(track.GetPoint(track.GetNearestTf(query)) - query);
        EXPECT_LE(found, best + 2e-3f) << "query " << q;
    }
}

TEST(SplineCurve, DegenerateInputsGiveDefinedFiniteAnswers) {
    const SplineCurve none({}, SplineInterpolation::CATMULL_ROM);
    const SplineCurve one({{1, 2, 3}}, SplineInterpolation::CATMULL_ROM);
    const SplineCurve same({{4, 0, 4}, {4, 0, 4}, {4, 0, 4}}, SplineInterpolation::CATMULL_ROM);
    const SplineCurve empty;
    for (const SplineCurve* curve : {&none, &one, &same, &empty}) {
        for (float tf : {0.0f, 0.5f, 1.0f, -3.0f, NAN_F}) {
            EXPECT_TRUE(Finite(curve->GetPoint(tf)));
            ExpectNear(curve->GetTangent(tf), Rotation::FORWARD, 0.0f);
            EXPECT_FLOAT_EQ(curve->TfToDistance(tf), 0.0f);
        }
        EXPECT_FLOAT_EQ(curve->GetLength(), 0.0f);
        EXPECT_FLOAT_EQ(curve->DistanceToTf(10.0f), 0.0f);
        EXPECT_FALSE(std::isnan(curve->GetNearestTf({1, 1, 1})));
    }
    ExpectNear(none.GetPoint(0.5f), glm::vec3(0.0f), 0.0f);
    ExpectNear(one.GetPoint(0.7f), {1, 2, 3}, 0.0f);
    ExpectNear(same.GetPoint(0.7f), {4, 0, 4}, 0.0f);
}

TEST(SplineCurve, ARepeatedPointMakesAStillSegmentWithoutALoopOrALostTangent) {
    SplineCurve doubled({{0, 0, 0}, {0, 0, 10}, {0, 0, 10}, {0, 0, 20}}, SplineInterpolation::CATMULL_ROM);
    // The middle segment stands still at the repeated point instead of looping out and back.
    for (float t : {0.34f, 0.5f, 0.66f}) ExpectNear(doubled.GetPoint(t), {0, 0, 10}, 1e-4f);
    for (float tf : {0.0f, 0.2f, 0.5f, 0.8f, 1.0f})
        ExpectNear(doubled.GetTangent(tf), Rotation::FORWARD, 1e-4f);
    EXPECT_NEAR(doubled.GetLength(), 20.0f, 1e-3f);
    for (float tf = 0.0f; tf <= 1.0f; tf += 0.05f) EXPECT_TRUE(Finite(doubled.GetPoint(tf)));
    EXPECT_NEAR(doubled.GetPoint(doubled.GetNearestTf({1, 0, 10})).z, 10.0f, 1e-3f);
}

TEST(SplineCurve, LinearInterpolationKeepsCornersAndHasTheChordLength) {
    SplineCurve corner({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}}, SplineInterpolation::LINEAR);
    ExpectNear(corner.GetPoint(0.25f), {0, 0, 5}, 1e-5f);
    ExpectNear(corner.GetPoint(0.75f), {5, 0, 10}, 1e-5f);
    ExpectNear(corner.GetTangent(0.75f), Rotation::RIGHT, 1e-5f);
    EXPECT_NEAR(corner.GetLength(), 20.0f, 1e-4f);
    EXPECT_NEAR(corner.GetNearestTf({3, 0, 12}), 0.65f, 1e-5f);
}

TEST(SplineCurve, AVerticalTangentStillGivesAUnitOrientation) {
    SplineCurve up({{0, 0, 0}, {0, 10, 0}}, SplineInterpolation::LINEAR);
    ExpectNear(up.GetTangent(0.5f), Rotation::UP, 1e-6f);
    glm::quat q = up.GetOrientation(0.5f);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    ExpectNear(q * Rotation::FORWARD, Rotation::UP, 1e-5f);
}

// Points whose distances overflow a float made the arc-length table NaN, and the sample count cast
// from it INT_MIN: the build then read far outside its buffers.
TEST(SplineCurve, PointsBeyondWhatAFloatCanMeasureGiveACurveWithoutLength) {
    for (float far : {7e37f, 3e38f}) {
        SplineCurve curve({{0, 0, 0}, {0, 0, far}, {0, 0, -far}, {far, 0, far}},
                          SplineInterpolation::CATMULL_ROM);
        EXPECT_EQ(curve.GetLength(), 0.0f) << far;
        EXPECT_TRUE(Finite(curve.GetPoint(0.5f))) << far;
        EXPECT_EQ(curve.DistanceToTf(10.0f), 0.0f) << far;
        EXPECT_FALSE(std::isnan(curve.GetNearestTf({1, 2, 3}))) << far;
    }
}

}  // namespace
}  // namespace skid
