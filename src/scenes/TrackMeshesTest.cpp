#include "scenes/TrackMeshes.h"

#include <gtest/gtest.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <vector>

namespace QNScenes {
namespace {

constexpr float WIDTH = 10.0f, HEIGHT = 3.0f, LENGTH = 12.0f;
constexpr int SEGMENTS = 8;

// Each band's face normal with the z of its foot, from the foot of the ramp to its lip.
std::vector<std::pair<float, glm::vec3>> BandNormals(const TrackMeshes::RampShape& ramp) {
    std::vector<std::pair<float, glm::vec3>> bands;
    for (const auto& mesh : {ramp.evenBands, ramp.oddBands})
        for (size_t i = 0; i < mesh->indices.size(); i += 6) {
            const uint32_t first = mesh->indices[i];
            bands.push_back({mesh->positions[first].z, mesh->normals[first]});
        }
    std::sort(bands.begin(), bands.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return bands;
}

TEST(TrackMeshes, TheRampRisesFromTheRoadToItsLipEverSteeper) {
    const auto ramp = TrackMeshes::Ramp(WIDTH, HEIGHT, LENGTH, SEGMENTS);
    for (const auto& mesh : {ramp.evenBands, ramp.oddBands, ramp.frame}) ASSERT_TRUE(mesh->IsValid());
    EXPECT_EQ(ramp.evenBands->TriangleCount() + ramp.oddBands->TriangleCount(), 2u * SEGMENTS);
    // Every vertex of the top lies on the profile, within the wedge the ramp collides as.
    for (const auto& mesh : {ramp.evenBands, ramp.oddBands})
        for (const glm::vec3& p : mesh->positions) {
            EXPECT_NEAR(p.y, TrackMeshes::RampHeight(HEIGHT, LENGTH, p.z), 1e-4f);
            EXPECT_LE(p.y, HEIGHT * p.z / LENGTH + 1e-4f);
        }
    EXPECT_FLOAT_EQ(TrackMeshes::RampHeight(HEIGHT, LENGTH, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(TrackMeshes::RampHeight(HEIGHT, LENGTH, LENGTH), HEIGHT);
    const auto wedge = TrackMeshes::Wedge(WIDTH, HEIGHT, LENGTH);
    EXPECT_EQ(ramp.frame->BoundsMin(), wedge->BoundsMin());
    EXPECT_EQ(ramp.frame->BoundsMax(), wedge->BoundsMax());
}

TEST(TrackMeshes, TheRampsBandsFaceTheOncomingCarsAndTiltMoreTowardsTheLip) {
    const auto bands = BandNormals(TrackMeshes::Ramp(WIDTH, HEIGHT, LENGTH, SEGMENTS));
    ASSERT_EQ(bands.size(), static_cast<size_t>(SEGMENTS));
    float previousTilt = -1.0f;
    for (const auto& [z, n] : bands) {
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << z;
        EXPECT_GT(n.y, 0.0f) << "the top faces up at z " << z;
        EXPECT_LE(n.z, 0.0f) << "and back towards the approach at z " << z;
        EXPECT_NEAR(n.x, 0.0f, 1e-5f);
        const float tilt = -n.z;
        EXPECT_GT(tilt, previousTilt) << "each band steeper than the one before, at z " << z;
        previousTilt = tilt;
    }
    // The lip's band leans enough that the light tells it from the road.
    EXPECT_GT(previousTilt, 0.3f);
}

TEST(TrackMeshes, TheRampsSidesLeanInAndFaceOutAndUpAndItsLipFacesAhead) {
    const auto ramp = TrackMeshes::Ramp(WIDTH, HEIGHT, LENGTH, SEGMENTS);
    int right = 0, left = 0, lip = 0;
    for (const glm::vec3& n : ramp.frame->normals) {
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        if (std::abs(n.z - 1.0f) < 1e-4f) {
            ++lip;
            continue;
        }
        // Seen from behind and above, both sides show, one in the light and one in its shade.
        EXPECT_GT(n.y, 0.3f);
        EXPECT_NEAR(n.z, 0.0f, 1e-4f);
        (n.x > 0.5f ? right : n.x < -0.5f ? left : lip) += 1;
    }
    EXPECT_EQ(lip, 4);
    EXPECT_EQ(right, left);
    EXPECT_EQ(right + left + lip, static_cast<int>(ramp.frame->normals.size()));
    // The top is the full width at the foot and narrower at the lip.
    EXPECT_FLOAT_EQ(ramp.evenBands->BoundsMax().x, WIDTH / 2);
    for (const glm::vec3& p : ramp.oddBands->positions) {
        if (p.z != LENGTH) continue;
        EXPECT_NEAR(std::abs(p.x), WIDTH / 2 - HEIGHT * TrackMeshes::RAMP_SIDE_LEAN, 1e-4f);
    }
}

}  // namespace
}  // namespace QNScenes
