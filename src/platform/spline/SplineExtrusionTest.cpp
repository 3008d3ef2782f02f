/*
 * Sweeps small cross-sections along straight and curved splines and compares the mesh with numbers
 * worked out by hand. Road builds the flat module the tests share, and FaceNormal recovers facing
 * from the index order, so winding is tested apart from the stored normals. Positions are indexed
 * directly, which relies on vertices lying ring after ring, each ring in cross-section order.
 */
#include "platform/spline/SplineExtrusion.h"

#include "platform/math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace skid {
namespace {

ExtrusionModule Road(float width, AnimationCurve multiplier = {}) {
    ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    road.scale = {width, 1.0f};
    road.scaleMultiplier = std::move(multiplier);
    return road;
}

// The cross product is left unnormalised: its direction follows the order of the three indices and
// its length is twice the triangle's area, so a collapsed triangle gives about zero instead of
// NaN.
glm::vec3 FaceNormal(const Mesh& mesh, size_t triangle) {
    const glm::vec3& a = mesh.positions[mesh.indices[triangle * 3]];
    const glm::vec3& b = mesh.positions[mesh.indices[triangle * 3 + 1]];
    const glm::vec3& c = mesh.positions[mesh.indices[triangle * 3 + 2]];
    return glm::cross(b - a, c - a);
}

TEST(SplineExtrusion, AFlatRoadHasOneRingPerSpacingFacingUpWithTheWidthOfTheCurve) {
    const SplineCurve line({{0, 0, 0}, {0, 0, 15}, {0, 0, 30}}, SplineInterpolation::CATMULL_ROM);
    const ExtrusionModule road = Road(25.0f, AnimationCurve::Linear({{0.0f, 1.0f}, {1.0f, 3.0f}}));
    const Mesh mesh = ExtrudeAlongSpline(line, std::span(&road, 1), {.ringSpacing = 2.0f});

    ASSERT_TRUE(mesh.IsValid());
    constexpr size_t RINGS = 16;  // 30 units in steps of 2, both ends included
    EXPECT_EQ(mesh.VertexCount(), RINGS * 2);
    // An open section of two points has one segment, and a segment makes two triangles between
    // neighbouring rings: 15 gaps give 30.
    EXPECT_EQ(mesh.TriangleCount(), (RINGS - 1) * 2);
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) EXPECT_GT(FaceNormal(mesh, t).y, 0.0f) << t;
    for (const glm::vec3& n : mesh.normals) EXPECT_NEAR(n.y, 1.0f, 1e-5f);

    for (size_t ring = 0; ring < RINGS; ++ring) {
        const glm::vec3& left = mesh.positions[ring * 2];
        const glm::vec3& right = mesh.positions[ring * 2 + 1];
        // Even spacing by distance puts ring 5 at 10 units, a share of 10 / 30, where the
        // multiplier is 1.67 and the road about 41.7 wide.
        const float share = 2.0f * static_cast<float>(ring) / line.GetLength();
        EXPECT_NEAR(left.z, 2.0f * static_cast<float>(ring), 1e-3f);
        EXPECT_LT(left.x, right.x);  // listed left to right across the direction of travel
        EXPECT_NEAR(glm::length(right - left), road.WidthAt(share), 1e-3f) << ring;
        EXPECT_NEAR(road.WidthAt(share), 25.0f * (1.0f + 2.0f * share), 1e-3f);
    }
}

TEST(SplineExtrusion, ModulesAddUpAndAClockwiseClosedOutlineFacesOutwards) {
    const SplineCurve line({{0, 0, 0}, {0, 0, 40}}, SplineInterpolation::LINEAR);
    ExtrusionModule barrier;
    // A box 1 wide and 1 high, clockwise seen with x right and y up; corners repeated for hard edges.
    barrier.crossSection = {{-0.5f, 0.0f}, {-0.5f, 1.0f}, {-0.5f, 1.0f}, {0.5f, 1.0f},
                            {0.5f, 1.0f},  {0.5f, 0.0f},  {0.5f, 0.0f},  {-0.5f, 0.0f}};
    // Eight points closed into a loop give eight segments: the four sides of the box and four of
    // zero length, the last joining point 7 to point 0 at the same corner.
    barrier.closed = true;
    barrier.scale = {2.0f, 3.0f};
    const std::vector<ExtrusionModule> modules{Road(10.0f), barrier};
    const Mesh mesh = ExtrudeAlongSpline(line, modules, {.ringSpacing = 4.0f});

    constexpr size_t RINGS = 11;
    EXPECT_EQ(mesh.VertexCount(), RINGS * (2 + 8));
    EXPECT_EQ(mesh.TriangleCount(), (RINGS - 1) * (1 + 8) * 2);
    // Every barrier face points away from the barrier's axis (x = 0, y = 1.5).
    const size_t firstBarrierTriangle = (RINGS - 1) * 2;
    // Modules land in the mesh in list order, so the road's 20 triangles come first and the
    // barrier's 160 follow.
    for (size_t t = firstBarrierTriangle; t < mesh.TriangleCount(); ++t) {
        const glm::vec3 normal = FaceNormal(mesh, t);
        if (glm::length(normal) < 1e-6f) continue;  // the zero-width faces at the repeated corners
        const glm::vec3 a = mesh.positions[mesh.indices[t * 3]];
        // Any corner of a face serves as the test point, since moving along the face does not
        // change the product. On the left side x is -1 and the normal points towards -x, which
        // gives a positive value.
        EXPECT_GT(glm::dot(normal, glm::vec3(a.x, a.y - 1.5f, 0.0f)), 0.0f) << t;
    }
    EXPECT_NEAR(mesh.BoundsMax().y, 3.0f, 1e-5f);
    EXPECT_NEAR(mesh.BoundsMin().x, -5.0f, 1e-5f);
}

TEST(SplineExtrusion, AlongACurveTheRoadStaysLevelAndCentredOnTheSpline) {
    std::vector<glm::vec3> points;
    for (int i = 0; i <= 8; ++i) {
        // Nine points on a quarter circle of radius 100 around (100, 0, 0), from the origin
        // heading along +z to (100, 0, 100).
        float angle = 0.5f * Mathf::PI * static_cast<float>(i) / 8.0f;
        points.push_back({100.0f - 100.0f * std::cos(angle), 0.0f, 100.0f * std::sin(angle)});
    }
    const SplineCurve arc(points, SplineInterpolation::CATMULL_ROM);
    const ExtrusionModule road = Road(20.0f);
    const Mesh mesh = ExtrudeAlongSpline(arc, std::span(&road, 1), {.ringSpacing = 5.0f});
    ASSERT_GT(mesh.VertexCount(), 0u);
    for (size_t i = 0; i + 1 < mesh.VertexCount(); i += 2) {
        const glm::vec3& left = mesh.positions[i];
        const glm::vec3& right = mesh.positions[i + 1];
        EXPECT_NEAR(left.y, 0.0f, 1e-4f);
        EXPECT_NEAR(right.y, 0.0f, 1e-4f);
        const glm::vec3 middle = 0.5f * (left + right);
        EXPECT_NEAR(glm::length(middle - arc.GetPoint(arc.GetNearestTf(middle))), 0.0f, 1e-2f);
        // Turning right: the right edge runs on the inside of the turn.
        EXPECT_NEAR(glm::length(left - glm::vec3(100, 0, 0)) - glm::length(right - glm::vec3(100, 0, 0)),
                    20.0f, 0.2f);
    }
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) EXPECT_GT(FaceNormal(mesh, t).y, 0.0f);
}

TEST(SplineExtrusion, NothingToSweepGivesAnEmptyMesh) {
    const ExtrusionModule road = Road(10.0f);
    ExtrusionModule lonePoint;
    lonePoint.crossSection = {{0.0f, 0.0f}};
    const SplineCurve point({{3, 0, 3}}, SplineInterpolation::CATMULL_ROM);
    const SplineCurve line({{0, 0, 0}, {0, 0, 10}}, SplineInterpolation::CATMULL_ROM);
    EXPECT_EQ(ExtrudeAlongSpline(point, std::span(&road, 1)).VertexCount(), 0u);
    EXPECT_EQ(ExtrudeAlongSpline(line, std::span(&lonePoint, 1)).VertexCount(), 0u);
    // A spacing that is not usable falls back to the default instead of dividing by zero.
    const Mesh mesh = ExtrudeAlongSpline(line, std::span(&road, 1), {.ringSpacing = 0.0f});
    // Ten units at the default spacing of 2 give rings at 0, 2, 4, 6, 8 and 10.
    EXPECT_EQ(mesh.VertexCount(), 6u * 2u);
    EXPECT_TRUE(mesh.IsValid());
}

}  // namespace
}  // namespace skid
