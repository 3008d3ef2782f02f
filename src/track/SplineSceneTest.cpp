/*
 * Checks the spline, the drawer that turns it into a ribbon and the placer that sets copies along
 * it, inside a real engine scene. A test builds its own BezierScene, so no state passes between
 * tests. The spline tests set control points and read positions, velocities and lengths straight
 * back, without a tick. The drawer and placer tests fill in the component's fields first, then run
 * a single tick and look at what it made. Paths are mostly straight lines along an axis, so
 * expected values can be worked out by hand.
 */
#include "track/Spline.h"

#include "platform/engine/Engine.h"
#include "platform/math/Rotation.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshFilter.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "track/SplineDrawer.h"
#include "track/SplinePlacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace QNGameplay {
namespace {

using Mode = Spline::BezierControlPointMode;

// Members initialise in the order they are declared: the object comes from the engine's scene and
// the spline from the object, so the engine has to stay first. The tests hold plain pointers and
// never delete them.
struct BezierScene {
    skid::Engine engine;
    skid::GameObject* object = engine.GetScene().CreateGameObject("Path");
    Spline* spline = object->AddComponent<Spline>();
};

// The tolerance bounds each axis on its own, not the distance between the points. EXPECT rather
// than ASSERT lets a test go on after a miss and report the remaining points too, told apart by
// `what`.
void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Two straight curves along x: 0..1 and 1..4, handles at thirds.
void TwoStraightCurves(Spline& spline) {
    // With handles at the thirds, position is linear in the parameter of a curve: x = u on the
    // first and x = 1 + 3u on the second. An ASSERT in a helper returns from the helper only, so
    // the calling test would still run on.
    ASSERT_TRUE(spline.SetPoints(
        {{0, 0, 0}, {1.0f / 3, 0, 0}, {2.0f / 3, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}},
        {Mode::Free, Mode::Free, Mode::Free}));
}

TEST(BezierSpline, AFreshSplineIsOneStraightCurveFromOneToFour) {
    BezierScene s;
    EXPECT_EQ(s.spline->ControlPointCount(), 4);
    EXPECT_EQ(s.spline->CurveCount(), 1);
    ExpectNear(s.spline->GetPoint(0.0f), {1, 0, 0}, 1e-6f, "start");
    ExpectNear(s.spline->GetPoint(1.0f), {4, 0, 0}, 1e-6f, "end");
    // A parameter beyond the range gives the end point, not an extrapolated one.
    ExpectNear(s.spline->GetPoint(7.0f), {4, 0, 0}, 1e-6f, "clamped");
    EXPECT_EQ(s.spline->GetControlPointMode(0), Mode::Free);
}

TEST(BezierSpline, ByLengthAQuarterIsTheEndOfTheShortFirstCurveAndOneIsTheEnd) {
    BezierScene s;
    TwoStraightCurves(*s.spline);
    // The lengths are 1 and 3, so the shares are 0.25 and 0.75. By plain parameter both curves get
    // half of t, and 0.25 would give x = 0.5 instead of the joint at x = 1.
    s.spline->SetDistributedEvaluation(true);
    ExpectNear(s.spline->GetPoint(0.25f), {1, 0, 0}, 1e-3f, "a quarter of the length");
    // Half of the total length 4 is 2: the first curve uses up 1, and the other 1 is a third of
    // the second curve, so x = 1 + 3 / 3 = 2.
    ExpectNear(s.spline->GetPoint(0.5f), {2, 0, 0}, 1e-3f, "half");
    ExpectNear(s.spline->GetPoint(1.0f), {4, 0, 0}, 1e-5f, "the end, whatever the shares' rounding");
    ExpectNear(s.spline->GetPoint(0.9999999f), {4, 0, 0}, 1e-3f,
               "just short of the end stays on the last curve");
}

TEST(BezierSpline, VelocityIsTheDerivativeOfGetPointMovedTurnedScaledAndByLength) {
    BezierScene s;
    ASSERT_TRUE(
        s.spline->SetPoints({{0, 0, 0}, {2, 3, 0}, {5, -1, 2}, {6, 0, 0}, {7, 1, -2}, {9, 4, 1}, {12, 0, 0}},
                            {Mode::Free, Mode::Free, Mode::Free}));
    // The position cancels out of a difference of two points, while the rotation and the scale of
    // 2 do not. Velocity in the world therefore has to be turned and scaled but not moved.
    s.object->GetTransform().SetPosition({30, 2, -7});
    s.object->GetTransform().SetRotation(skid::Rotation::Euler(10, 70, 5));
    s.object->GetTransform().SetLocalScale({2, 2, 2});
    // All four combinations run, since the world transform and the length shares each change the
    // derivative by a factor of their own.
    for (bool world : {false, true})
        for (bool distributed : {false, true}) {
            s.spline->SetInWorldSpace(world);
            s.spline->SetDistributedEvaluation(distributed);
            for (float t : {0.1f, 0.3f, 0.62f, 0.9f}) {
                // A central difference over 2h. The sampled t stay more than h away from 0 and 1,
                // where clamping would shorten one side and spoil the estimate.
                const float h = 1e-3f;
                const glm::vec3 numeric =
                    (s.spline->GetPoint(t + h) - s.spline->GetPoint(t - h)) / (2.0f * h);
                const glm::vec3 velocity = s.spline->GetVelocity(t);
                // The bound is relative, 2 percent of the speed, so one figure serves both the
                // local run and the world run, whose speeds differ by the scale.
                EXPECT_LT(glm::length(velocity - numeric), 0.02f * glm::length(numeric))
                    << "t " << t << " world " << world << " by length " << distributed;
            }
        }
}

TEST(BezierSpline, AddPointAtIndexSplitsTheCurveAndKeepsLaterModesAndTheLengthShares) {
    BezierScene s;
    ASSERT_TRUE(
        s.spline->SetPoints({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {11, 0, 0}, {12, 0, 0}},
                            {Mode::Free, Mode::Free, Mode::Aligned}));
    s.spline->SetDistributedEvaluation(true);
    ASSERT_EQ(s.spline->GetSegmentDistribution().size(), 2u);
    // The index counts curves from 1, so this splits the first one, 0, 1, 5, 6. Its middle is (0 +
    // 3 x 1 + 3 x 5 + 6) / 8 = 3, where the new anchor goes, with handles expected 1 to either
    // side.
    s.spline->AddPointAtIndex(1);
    ASSERT_EQ(s.spline->ControlPointCount(), 10);
    ExpectNear(s.spline->GetControlPoint(2), {2, 0, 0}, 1e-6f, "handle before");
    ExpectNear(s.spline->GetControlPoint(3), {3, 0, 0}, 1e-6f, "new anchor at the middle");
    ExpectNear(s.spline->GetControlPoint(4), {4, 0, 0}, 1e-6f, "handle after");
    // The split puts in three control points, so the former last anchor 6 is now 9 and the former
    // middle anchor 3 is now 6. Modes have to shift along with them.
    EXPECT_EQ(s.spline->GetControlPointMode(9), Mode::Aligned) << "the last anchor keeps its own mode";
    EXPECT_EQ(s.spline->GetControlPointMode(6), Mode::Free);
    ASSERT_EQ(s.spline->GetSegmentDistribution().size(), 3u) << "a share for every curve";
    ExpectNear(s.spline->GetPoint(1.0f), {12, 0, 0}, 1e-5f, "still ends at the end");
    // Both indices are out of range and have to leave the spline unchanged: with ten points the
    // last anchor is 9, while a fourth curve would end at 12.
    s.spline->AddPointAtIndex(0);
    s.spline->AddPointAtIndex(4);
    EXPECT_EQ(s.spline->ControlPointCount(), 10) << "no curve 0, no anchor 12";
}

TEST(BezierSpline, MovingAnAnchorCarriesItsHandlesAndModesAreEnforced) {
    BezierScene s;
    ASSERT_TRUE(
        s.spline->SetPoints({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 0}, {5, 0, 0}, {6, 0, 0}},
                            {Mode::Free, Mode::Free, Mode::Free}));
    // The anchor moves by (0, 2, 0), and both handles shift by the same amount whatever the mode,
    // here Free.
    s.spline->SetControlPoint(3, {3, 2, 0});
    ExpectNear(s.spline->GetControlPoint(2), {2, 2, 0}, 1e-6f, "handle before");
    ExpectNear(s.spline->GetControlPoint(4), {4, 3, 0}, 1e-6f, "handle after");

    // Index 4 is a handle, and it stands for the mode of its anchor 3. The anchor is (3, 2) and
    // the fixed handle (4, 3), so the other becomes 2 x (3, 2) - (4, 3) = (2, 1).
    s.spline->SetControlPointMode(4, Mode::Mirrored);  // the handle after stays, the one before mirrors it
    ExpectNear(s.spline->GetControlPoint(2), {2, 1, 0}, 1e-6f, "mirrored");
    s.spline->SetControlPointMode(3, Mode::Aligned);
    // Aligned copies the direction but not the length. Handle 4 stood at (4, 3), a distance of
    // sqrt(2) from the anchor (3, 2), and it keeps that distance while turning to point straight
    // up.
    s.spline->SetControlPoint(2, {3, 0, 0});  // straight below the anchor, 2 away
    ExpectNear(s.spline->GetControlPoint(4), {3, 2 + glm::sqrt(2.0f), 0}, 1e-5f,
               "aligned keeps its own distance");
}

TEST(BezierSpline, ALoopWrapsItsModesAndKeepsItsEndsTogether) {
    BezierScene s;
    ASSERT_TRUE(
        s.spline->SetPoints({{0, 0, 0}, {1, 0, -1}, {3, 0, -1}, {4, 0, 0}, {5, 0, 3}, {-1, 0, 3}, {5, 5, 5}},
                            {Mode::Mirrored, Mode::Free, Mode::Free}));
    // Closing the loop moves the last anchor from (5, 5, 5) to the origin. Mirrored mode then
    // keeps the handle before the joint, (-1, 0, 3), and rewrites the one after it from (1, 0, -1)
    // to (1, 0, -3).
    s.spline->SetLoop(true);
    EXPECT_TRUE(s.spline->Loop());
    ExpectNear(s.spline->GetControlPoint(6), {0, 0, 0}, 1e-6f, "the last anchor snaps onto the first");
    EXPECT_EQ(s.spline->GetControlPointMode(6), Mode::Mirrored) << "the last mode copies the first";
    s.spline->SetControlPointMode(6, Mode::Aligned);
    EXPECT_EQ(s.spline->GetControlPointMode(0), Mode::Aligned) << "and back";
    // The first and last anchors are one joint in a loop, so moving one by (0, 1, 0) has to carry
    // the other and both neighbouring handles, points 1 and 5.
    s.spline->SetControlPoint(0, {0, 1, 0});
    ExpectNear(s.spline->GetControlPoint(6), {0, 1, 0}, 1e-6f, "the ends move together");
    ExpectNear(s.spline->GetControlPoint(1), {1, 1, -3}, 1e-6f,
               "with the handle after (mirrored when the loop closed)");
    ExpectNear(s.spline->GetControlPoint(5), {-1, 1, 3}, 1e-6f, "and the handle before, across the wrap");
    s.spline->SetControlPointMode(0, Mode::Mirrored);
    const glm::vec3 anchor = s.spline->GetControlPoint(0);
    // Compares offsets from the shared anchor: the handle after it has to be the exact opposite of
    // the handle before it.
    ExpectNear(s.spline->GetControlPoint(1) - anchor, anchor - s.spline->GetControlPoint(5), 1e-5f,
               "mirrored across the joint of the last curve and the first");
}

TEST(BezierSpline, LengthAndClosestPointSampleAsTheyShould) {
    BezierScene s;
    TwoStraightCurves(*s.spline);
    EXPECT_NEAR(s.spline->GetLengthApproximately(0.0f, 1.0f, 100.0f), 4.0f, 1e-4f);
    // From 1 back to 0.5 covers just the second curve, of length 3. The path is straight, so even
    // the coarsest sampling measures it exactly.
    EXPECT_NEAR(s.spline->GetLengthApproximately(1.0f, 0.5f, 0.0f), 3.0f, 1e-4f)
        << "either order, coarse steps";
    // The points are local; the object stands 10 along z: compared in the world.
    s.object->GetTransform().SetPosition({0, 0, 10});
    float t = 0.0f;
    // With 10 steps the samples are t = 0, 0.1 up to 0.9. The joint at x = 1 lies at t = 0.5, and
    // the query and the result both carry the object's z of 10.
    const glm::vec3 nearest = s.spline->FindClosestPoint({1.0f, 0.0f, 10.0f}, t, 10.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    ExpectNear(nearest, {1, 0, 10}, 1e-5f, "the world point");
    s.spline->FindClosestPoint({50.0f, 0.0f, 10.0f}, t, 10.0f);
    EXPECT_FLOAT_EQ(t, 0.9f) << "t = 1 is not among the samples";
    // x = 2 is a third of the way into the second curve, so t = (1 + 1/3) / 2 = 2/3. Adding up the
    // step a thousand times would gather rounding error; multiplying does not.
    s.spline->FindClosestPoint({2.0f, 0.0f, 10.0f}, t, 1000.0f);
    EXPECT_NEAR(t, 2.0f / 3.0f, 1e-3f) << "t = i x step, with no drift at a thousand steps";
}

TEST(BezierSpline, CurvesOfNoLengthNeverDivide) {
    BezierScene s;
    ASSERT_TRUE(
        s.spline->SetPoints({{2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}},
                            {Mode::Free, Mode::Aligned, Mode::Free}));
    // The total length is 0 here, so working out shares by dividing by it would give NaN.
    s.spline->SetDistributedEvaluation(true);
    // The anchor is Aligned and both its handles lie on it, so enforcing the mode meets a
    // direction of zero length, which cannot be normalised.
    s.spline->SetControlPoint(2, {2, 0, 0});
    for (float t : {0.0f, 0.3f, 1.0f}) {
        ExpectNear(s.spline->GetPoint(t), {2, 0, 0}, 0.0f, "a point");
        const glm::vec3 v = s.spline->GetVelocity(t);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    }
    TwoStraightCurves(*s.spline);
    ASSERT_TRUE(
        s.spline->SetPoints({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
                            {Mode::Free, Mode::Free, Mode::Free}));
    // Evaluation by length is still on from above, and SetPoints has to renew the shares to 0 and
    // 1. The old shares, 0.25 and 0.75, would give x = 1 instead of 1.5.
    ExpectNear(s.spline->GetPoint(0.5f), {1.5f, 0, 0}, 1e-3f, "a curve of no length takes no share");
    EXPECT_FALSE(s.spline->SetPoints({{0, 0, 0}, {1, 0, 0}}, {Mode::Free})) << "3k + 1 points only";
}

TEST(BezierSpline, TheDrawerFillsARibbonAlongTheSplineWithItsWidthAtBothEnds) {
    BezierScene s;
    TwoStraightCurves(*s.spline);
    s.object->GetTransform().SetPosition({0, 0, 5});
    skid::GameObject* drawerObject = s.engine.GetScene().CreateGameObject("Drawer");
    auto* drawer = drawerObject->AddComponent<SplineDrawer>();
    drawer->m_spline = s.spline;
    // Eight steps need nine positions, and the ribbon has two vertices for each, which gives the
    // 18 checked below.
    drawer->m_accuracy = 8;
    drawer->m_lineCurve = skid::AnimationCurve::Linear({{0.0f, 0.2f}, {1.0f, 1.0f}});
    drawer->m_lineMat = glm::vec4(1, 0, 0, 1);
    // The drawer reads its fields during the tick, so they are all set before it.
    s.engine.Tick(1.0 / 60.0);
    skid::LineRenderer* line = drawer->GetLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetGameObject().GetName(), SplineDrawer::LINE_OBJECT_NAME);
    ASSERT_EQ(line->GetPositionCount(), 9u);
    ExpectNear(line->GetPositions().back(), {4, 0, 5}, 1e-5f, "the spline's end, in the line's space");
    const auto mesh = line->GetComponent<skid::MeshFilter>()->GetSharedMesh();
    // ASSERT here and on the vertex count, because the checks below index into the mesh and would
    // read out of bounds if it were missing or short.
    ASSERT_TRUE(mesh && mesh->IsValid());
    ASSERT_EQ(mesh->VertexCount(), 18u);
    EXPECT_NEAR(glm::distance(mesh->positions[0], mesh->positions[1]), 0.2f, 1e-5f) << "narrow at the start";
    EXPECT_NEAR(glm::distance(mesh->positions[16], mesh->positions[17]), 1.0f, 1e-5f) << "wide at the end";
    EXPECT_NEAR(mesh->positions[0].y, skid::LineRenderer::LIFT, 1e-6f) << "lifted off the surface";
    // The winding of the first triangle decides which side is the front. On a flat path its normal
    // has to point to +y, or the ribbon would be seen only from below.
    const glm::vec3 a = mesh->positions[mesh->indices[0]], b = mesh->positions[mesh->indices[1]],
                    c = mesh->positions[mesh->indices[2]];
    EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "facing up";
}

TEST(BezierSpline, ThePlacerPlacesCopiesByDensityFacingAlongTheSpline) {
    BezierScene s;
    // Handles at the thirds again, so z = 12t and equal steps of t are equal distances.
    ASSERT_TRUE(s.spline->SetPoints({{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {0, 0, 12}}, {Mode::Free, Mode::Free}));
    s.engine.GetResources().RegisterTemplate("Cone", [](skid::GameObject&) {});
    skid::GameObject* placerObject = s.engine.GetScene().CreateGameObject("Placer");
    // Tilting the placer makes its up differ from the world's up, so the check on the copies' Up
    // can tell which one was used.
    placerObject->GetTransform().SetRotation(skid::Rotation::Euler(0, 0, 90));  // its up is the world's -x
    auto* placer = placerObject->AddComponent<SplinePlacer>();
    placer->m_spline = s.spline;
    placer->m_objectToSpawn = "Cone";
    // Copies stand at t = i / 2.5, that is 0, 0.4 and 0.8. The next would be 1.2, past the end, so
    // a fractional density of 2.5 gives three copies.
    placer->m_density = 2.5f;
    placer->m_faceDirection = true;
    s.engine.Tick(1.0 / 60.0);
    ASSERT_EQ(placer->PlacedCount(), 3);
    // The copies become children of the placer, and the loop below relies on their being in
    // placement order.
    ASSERT_EQ(placerObject->GetTransform().ChildCount(), 3u);
    const float want[] = {0.0f, 0.4f, 0.8f};
    for (size_t i = 0; i < 3; ++i) {
        const skid::Transform& copy = *placerObject->GetTransform().GetChild(i);
        ExpectNear(copy.GetPosition(), {0, 0, 12 * want[i]}, 1e-4f, "at t = i / density");
        ExpectNear(copy.Forward(), {0, 0, 1}, 1e-4f, "along the spline");
        ExpectNear(copy.Up(), placerObject->GetTransform().Up(), 1e-4f, "up is the placer's up");
    }
}

}  // namespace
}  // namespace QNGameplay
