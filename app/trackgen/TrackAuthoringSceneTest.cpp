/*
 * Runs TrackAuthoring in a real engine scene and checks both the nodes it leaves on the spline and
 * the record it writes. The first test lays out a long track and then shorter ones on the same
 * spline; the second places one hazard of each kind, records them, and expects a new layout to
 * drop them. Both build their own AuthoringScene, so they share no state.
 */
#include "TrackAuthoring.h"

#include "hazards/TrackHazardBuilder.h"
#include "platform/engine/Engine.h"
#include "platform/spline/Spline.h"
#include "scenes/TrackObjects.h"
#include "scenes/TrackTemplates.h"
#include "track/TrackSplineCreator.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNTrackgen {
namespace {

using QNGameplay::ObstacleType;
using QNGameplay::TrackData;

// The race scene's track part, as the tool lays tracks out on it.
struct AuthoringScene {
    // The order of these members matters: the track objects are built in the engine's scene, and
    // the layout takes references to the creator and hazards in `track`.
    skid::Engine engine{7};
    QNScenes::TrackObjects track = QNScenes::BuildTrackObjects(engine.GetScene());
    TrackAuthoring layout{*track.creator, *track.hazards, QNScenes::TrackTemplates::SPLINE_NODE};

    // Asks the spline and not the layout's own list, so a node left behind on the spline would
    // show up.
    std::vector<glm::vec3> SplinePoints() const {
        std::vector<glm::vec3> points;
        for (skid::Transform* node : track.spline->FindControlPoints())
            points.push_back(node->GetLocalPosition());
        return points;
    }
};

TEST(TrackAuthoring, GeneratedLayoutOfAThousandMetres) {
    AuthoringScene t;
    t.layout.GenerateTrack(1000.0f);
    const std::vector<glm::vec3> nodes = t.SplinePoints();
    ASSERT_EQ(nodes.size(), 13u) << "2 before the start, n = 8 segments' nodes, 3 after the finish";
    // Node 0 stands two steps of 125 m before the line, at -250. These are whole numbers a float
    // holds exactly, so plain equality works.
    for (size_t k = 0; k < nodes.size(); ++k)
        EXPECT_EQ(nodes[k].z, -250.0f + 125.0f * static_cast<float>(k)) << k;
    EXPECT_EQ(nodes[0].x, 0.0f);
    EXPECT_EQ(nodes[1].x, 0.0f);
    EXPECT_EQ(nodes[2].x, 0.0f);
    // The size of the shift is random, so the test can only ask that there is one.
    EXPECT_NE(nodes[3].x, 0.0f) << "the shifts begin at the fourth node";
    for (size_t k = 8; k < nodes.size(); ++k)
        EXPECT_EQ(nodes[k].x, nodes[7].x) << "no shift after node n - 2";

    TrackData data;
    t.layout.PopulateTrackData(data);
    EXPECT_FLOAT_EQ(data.startTF, 2.0f / 13.0f);
    EXPECT_FLOAT_EQ(data.finishTF, 10.0f / 13.0f);
    EXPECT_EQ(data.length, 1000.0f);
    EXPECT_EQ(data.width, 25.0f);
    EXPECT_EQ(data.controlPoints, nodes);

    // 500 m makes n = 4, so 2 + 4 + 3 = 9 nodes remain of the 13. The spline and the layout's list
    // are checked separately, as each must lose the other four.
    t.layout.GenerateTrack(500.0f);
    EXPECT_EQ(t.SplinePoints().size(), 9u) << "nodes of the longer layout are dropped";
    EXPECT_EQ(t.layout.GetTrackPoints().size(), 9u);
    // 100 m divides to 0 segments, which is raised to 1: 2 + 1 + 3 = 6 nodes with a step of 100 m,
    // the last one three steps past z = 0.
    t.layout.GenerateTrack(100.0f);
    const std::vector<glm::vec3> shortest = t.SplinePoints();
    ASSERT_EQ(shortest.size(), 6u) << "under 120 m: one segment";
    EXPECT_EQ(shortest.back().z, 300.0f);
}

TEST(TrackAuthoring, PlacedHazardsAreWrittenIntoTheRecordAndANewLayoutClearsThem) {
    AuthoringScene t;
    t.layout.GenerateTrack(500.0f);
    QNGameplay::TrackHazardBuilder& hazards = *t.track.hazards;
    ASSERT_NE(hazards.PlaceJump({{0, 0, 100}, {0, 0, 140}}), nullptr);
    ASSERT_NE(hazards.PlaceObstacle({{1, 0, 200}, ObstacleType::CRATE}), nullptr);
    ASSERT_NE(hazards.PlaceEnemySpawner({{5, 0, 300}}), nullptr);
    TrackData data;
    t.layout.PopulateTrackData(data);
    ASSERT_EQ(data.jumps.size(), 1u);
    EXPECT_EQ(data.jumps[0].start, glm::vec3(0, 0, 100));
    EXPECT_EQ(data.jumps[0].end, glm::vec3(0, 0, 140));
    ASSERT_EQ(data.obstacles.size(), 1u);
    EXPECT_EQ(data.obstacles[0].pos, glm::vec3(1, 0, 200));
    EXPECT_EQ(data.obstacles[0].type, ObstacleType::CRATE);
    ASSERT_EQ(data.enemySpawners.size(), 1u);
    EXPECT_EQ(data.enemySpawners[0].pos, glm::vec3(5, 0, 300));

    // The same record is filled again, so PopulateTrackData has to empty the old lists itself. No
    // frame is run between the two calls, so the hazards must count as gone at once.
    t.layout.GenerateTrack(500.0f);
    t.layout.PopulateTrackData(data);
    EXPECT_TRUE(data.jumps.empty() && data.obstacles.empty() && data.enemySpawners.empty());
}

}  // namespace
}  // namespace QNTrackgen
