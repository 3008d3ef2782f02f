/*
 * Checks the stored tracks against the real race objects. The first tests read the track files and
 * the settings as data; the others build a race scene, load a track into its creator and then
 * probe the result with downward or sideways rays, the obstacle register and the spline's
 * distances. A new scene is built for each track, so nothing from one track reaches the next.
 * Enemies and walls depend on gameplay events, so their tests look before and after sending them,
 * running frames where the effect needs time.
 */
#include "scenes/TrackObjects.h"

#include "core/json/JsonSerializer.h"
#include "core/json/JsonValue.h"
#include "gameplay/GameplayEvents.h"
#include "hazards/Enemy.h"
#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/ObstacleManager.h"
#include "platform/engine/Engine.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/storage/Files.h"
#include "support/RaceSceneFixture.h"
#include "support/TempDir.h"
#include "track/TrackCatalogue.h"
#include "track/TrackSplineCreator.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <set>
#include <string>
#include <vector>

namespace QNScenes {
namespace {

using QNGameplay::ObstacleType;
using QNGameplay::TrackData;
using QNGameplay::TrackSplineCreator;

// The track files as the game reads them. Members are initialised in the order they are declared,
// which matters here: `files` needs the path of `home`, and both lists are read through `files`.
// Names and tracks are kept apart so that a file that is listed but does not load shows up as a
// difference in size.
struct Catalogue {
    skid::testing::TempDir home;
    skid::Files files{SKIDLINE_ASSETS_DIR, home.Path()};
    std::vector<std::string> names = QNGameplay::TrackCatalogue::ListTrackFiles(files);
    std::vector<TrackData> tracks = QNGameplay::TrackCatalogue::Load(files);
};

// A race scene with the track's objects built but no track loaded; tests call LoadTrack on the
// creator themselves. `scene` has to stay the first member, since the two references and `objects`
// are initialised from it.
struct RaceTrack {
    testing::RaceSceneFixture scene;
    skid::Engine& engine = scene.engine;
    skid::PhysicsWorld& world = scene.world;
    TrackObjects objects = scene.BuildTrack();

    // Syncs the transforms before casting, so a test can move or build objects and cast at once
    // without running a frame in between.
    bool RayHits(const glm::vec3& from, const glm::vec3& direction, float distance, skid::RaycastHit& hit) {
        world.SyncTransforms();
        return world.Raycast(from, direction, distance, skid::PhysicsWorld::ALL_LAYERS, hit);
    }
};

// Holds each file to the rules by its place in the list: level 0 is the tutorial and has rules of
// its own, the later ones must have obstacles of exactly three types.
TEST(TrackObjects, EveryCatalogueTrackLoadsAndKeepsTheCatalogueRules) {
    Catalogue catalogue;
    ASSERT_GE(catalogue.names.size(), 12u);
    ASSERT_EQ(catalogue.tracks.size(), catalogue.names.size()) << "a file failed to load";

    std::set<ObstacleType> kinds;
    for (size_t level = 0; level < catalogue.tracks.size(); ++level) {
        const TrackData& track = catalogue.tracks[level];
        SCOPED_TRACE(track.clientID);
        // Levels count from 0 and names from 1, so level 0 must be track_01 and level 9 track_10.
        // This also pins the order in which the catalogue returns the tracks.
        EXPECT_EQ(track.clientID, fmt::format("track_{:02}", level + 1));
        EXPECT_EQ(track.length, TrackSplineCreator::TrackLengthForLevel(static_cast<int>(level)));
        EXPECT_EQ(track.width, 25.0f);
        EXPECT_EQ(track.ftue, level == 0) << "the first track alone is the tutorial's";
        EXPECT_EQ(track.ftueTargets.empty(), level != 0);
        const float nodes = static_cast<float>(track.controlPoints.size());
        // The start is at the third node and the finish three nodes from the end. With 40 nodes
        // that gives 2 / 40 = 0.05 and 37 / 40 = 0.925.
        EXPECT_FLOAT_EQ(track.startTF, 2.0f / nodes);
        EXPECT_FLOAT_EQ(track.finishTF, (nodes - 3.0f) / nodes) << "three nodes after the finish";
        if (level == 0) {
            EXPECT_TRUE(track.jumps.empty()) << "the first race has no jump";
            EXPECT_TRUE(track.obstacles.empty()) << "nothing between the tutorial's targets";
            EXPECT_GE(track.ftueTargets.size(), 3u);
            EXPECT_LE(track.ftueTargets.size(), 6u);
            continue;
        }
        std::set<ObstacleType> own;
        // A set drops repeats, so a track may hold many obstacles but must use three different
        // types.
        for (const auto& obstacle : track.obstacles) own.insert(obstacle.type);
        EXPECT_EQ(own.size(), 3u) << "barrels, cones and crates";
        kinds.insert(own.begin(), own.end());
    }
    // Jumps are counted over the whole catalogue, so a single track may have none.
    size_t jumps = 0;
    for (const TrackData& track : catalogue.tracks) jumps += track.jumps.size();
    EXPECT_GE(jumps, 3u);
}

// Compares the clientIDs in the settings with those in the files as sets. An entry without a file
// fails, and so does a file without an entry, but order and repeated entries are not noticed.
TEST(TrackObjects, TheSettingsRaceEveryCatalogueTrack) {
    Catalogue catalogue;
    auto settings = skid::Files(SKIDLINE_ASSETS_DIR, {}).ReadAsset("settings/game_settings.json");
    ASSERT_TRUE(settings);
    auto document = QNCore::JsonSerializer::JsonDecode(*settings);
    ASSERT_TRUE(document);
    const QNCore::JsonValue* tracks = (*document)["trackSettings"].Find("tracks");
    // The pointer is tested before it is used, so settings without a list of tracks end the test
    // here instead of crashing it.
    ASSERT_TRUE(tracks && tracks->IsList());
    std::set<std::string> named, stored;
    for (size_t i = 0; i < tracks->Size(); ++i) named.insert((*tracks)[i]["clientID"].AsString());
    for (const TrackData& track : catalogue.tracks) stored.insert(track.clientID);
    EXPECT_EQ(named, stored);
}

// Each track built with the race scene's content: the surface collides where the spline runs,
// and every obstacle sits past the start line within 4 m of the centre line.
TEST(TrackObjects, EveryCatalogueTrackBuildsARaceableTrack) {
    Catalogue catalogue;
    for (const TrackData& track : catalogue.tracks) {
        SCOPED_TRACE(track.clientID);
        RaceTrack race;
        race.objects.creator->LoadTrack(track);
        const skid::Spline& spline = *race.objects.spline;
        ASSERT_EQ(spline.ControlPointCount(), track.controlPoints.size());
        ASSERT_GT(race.objects.extruder->GetMesh()->TriangleCount(), 0u);

        // Where no furniture stands: the start line, the finish line and the road after it.
        for (float tf : {track.startTF, track.finishTF, 0.5f * (track.finishTF + 1.0f)}) {
            // The third position lies halfway between the finish and the end of the spline: with a
            // finish at 0.925 it is 0.9625.
            skid::RaycastHit hit;
            // The ray starts 1 m above the centre line and is 2 m long, so the road has to lie
            // within 1 m of the spline's height. The first thing hit must be the road's own
            // collider, so furniture standing there fails the test as well.
            const glm::vec3 above = spline.GetPoint(tf) + glm::vec3(0, 1, 0);
            ASSERT_TRUE(race.RayHits(above, {0, -1, 0}, 2.0f, hit)) << tf;
            EXPECT_EQ(hit.collider, race.objects.surfaceCollider);
        }

        const auto& records = race.objects.obstacles->GetObstacleList();
        // The register holds one record for each obstacle in the file, which shows that none was
        // dropped or entered twice while building.
        ASSERT_EQ(records.size(), track.obstacles.size());
        const float start = spline.TfToDistance(track.startTF);
        const float finish = spline.TfToDistance(track.finishTF);
        for (const auto& record : records) {
            // The extra millimetre allows for rounding in an offset of exactly 4 m.
            EXPECT_LE(std::fabs(record.x_offset), 4.0f + 1e-3f) << record.distance;
            // Distances are measured along the spline in metres, so the first 20 m after the start
            // line must be free.
            EXPECT_GT(record.distance, start + 20.0f) << "nothing on the start line";
            EXPECT_LT(record.distance, finish);
        }
        for (const auto& jump : track.jumps)
            EXPECT_GT(spline.TfToDistance(spline.GetNearestTf(jump.start)), start);
    }
}

// The tutorial sends the car straight at each target from where it froze (up to 10 units before
// the target) and from the start line at the first: every such run stays 2 m inside the walls.
TEST(TrackObjects, TheTutorialsRunsBetweenItsTargetsStayOnTheRoad) {
    Catalogue catalogue;
    const TrackData& track = catalogue.tracks.at(0);
    ASSERT_TRUE(track.ftue);
    RaceTrack race;
    race.objects.creator->LoadTrack(track);
    const skid::Spline& spline = *race.objects.spline;
    // For a width of 25 this is 12.5 - 2 = 10.5 m from the centre line.
    const float allowed = track.width / 2.0f - 2.0f;
    glm::vec3 from = spline.GetPoint(track.startTF);
    for (size_t i = 0; i < track.ftueTargets.size(); ++i) {
        const glm::vec3 to = track.ftueTargets[i];
        // Samples the straight run at 101 points, both ends included, because a run between two
        // targets on the road can still cut across the inside of a bend.
        for (int step = 0; step <= 100; ++step) {
            const glm::vec3 p = glm::mix(from, to, static_cast<float>(step) / 100.0f);
            const glm::vec3 centre = spline.GetPoint(spline.GetNearestTf(p));
            // Only x and z count, so a height difference between the target and the road does not
            // use up the allowance.
            EXPECT_LT(glm::length(glm::vec2(p.x - centre.x, p.z - centre.z)), allowed) << "to target " << i;
        }
        if (i + 1 < track.ftueTargets.size()) {
            // Frozen as it came within reach: at worst 10 units short, on its way in.
            const glm::vec3 in = glm::normalize(to - from);
            // The next run starts from this point and not from the target. Stopping 10 units short
            // is the extreme case, as it moves the start of the next line furthest from the target
            // just aimed at.
            from = to - in * 10.0f;
        }
    }
    const float last = spline.TfToDistance(spline.GetNearestTf(track.ftueTargets.back()));
    EXPECT_GT(last, spline.TfToDistance(track.finishTF)) << "the last target lies past the finish";
    EXPECT_LT(last, spline.TfToDistance(track.finishTF) + 20.0f) << "just past it";
}

// Moving obstacles from the fifth track on: a slider, then a shuttle that pauses, then a cone on a
// loop, each leaving at least 8 m of road open on one side at every moment, still obstacles nearby
// counted.
TEST(TrackObjects, MoversStandWhereListedAndAlwaysLeaveALaneOpen) {
    // Plays the loaded track for a while and measures the free road beside each mover at every
    // sample, because a lane that is open at the start can close once the obstacles move.
    Catalogue catalogue;
    for (size_t level = 0; level < catalogue.tracks.size(); ++level) {
        const TrackData& track = catalogue.tracks[level];
        SCOPED_TRACE(track.clientID);
        // Patterns keep the order of the file, which is what lets the checks below expect the
        // slider first, the shuttle second and the looping cone third.
        std::vector<const TrackData::PatternData*> patterns;
        for (const auto& obstacle : track.obstacles)
            if (obstacle.pattern) patterns.push_back(&*obstacle.pattern);
        // Levels count from 0, so the fifth and sixth tracks have one mover, the seventh to ninth
        // two and later ones three.
        const size_t want = level < 4 ? 0 : level < 6 ? 1 : level < 9 ? 2 : 3;
        ASSERT_EQ(patterns.size(), want);
        if (want == 0) continue;
        EXPECT_TRUE(patterns[0]->pingpong) << "the slider crosses and comes back";
        if (want >= 2) {
            EXPECT_EQ(patterns[1]->movements.at(1).type, 0) << "the shuttle pauses";
        }
        if (want >= 3) {
            ASSERT_TRUE(patterns[2]->movements.at(0).spline);
            EXPECT_TRUE(patterns[2]->movements.at(0).spline->loop) << "the cone circles";
        }

        RaceTrack race;
        race.objects.creator->LoadTrack(track);
        const float halfWidth = track.width / 2.0f;
        constexpr float OBSTACLE_HALF = 1.0f;  // metres either side of an obstacle's centre
        // Forty samples cover about 8 s of movement; a gap that closes only between two samples
        // would not be seen.
        for (int sample = 0; sample < 40; ++sample) {
            race.engine.RunFrames(12);  // about 0.2 s apart
            const auto& records = race.objects.obstacles->GetObstacleList();
            size_t checked = 0;
            for (const auto& record : records) {
                const skid::GameObject* object = record.obstacle.Get();
                const auto* obstacle = object ? object->GetComponent<QNGameplay::Obstacle>() : nullptr;
                // Records whose object is gone, and obstacles that stand still, are passed over
                // here. The count after the loop makes sure this has not skipped a mover.
                if (!obstacle || !obstacle->IsMover()) continue;
                ++checked;
                // The widest free span across the road among everything within 5 m along it.
                std::vector<std::pair<float, float>> blocked;
                // The mover is in this list too, as its distance to itself is 0.
                for (const auto& other : records)
                    if (std::fabs(other.distance - record.distance) < 5.0f)
                        blocked.emplace_back(other.x_offset - OBSTACLE_HALF, other.x_offset + OBSTACLE_HALF);
                std::sort(blocked.begin(), blocked.end());
                // Sweeps from the left edge to the right, with `from` as the end of the road
                // blocked so far. On a 25 m road with obstacles at -3 and 2, the blocked spans are
                // -4 to -2 and 1 to 3, the gaps are 8.5, 3 and 9.5 m, and the widest, 9.5, passes.
                float from = -halfWidth, widest = 0.0f;
                for (const auto& [a, b] : blocked) {
                    widest = std::max(widest, a - from);
                    // Spans can overlap, and a later one may end before an earlier one, so the
                    // edge must never move back.
                    from = std::max(from, b);
                }
                // The loop measures the gaps to the left of each span; the one between the last
                // span and the right edge is added here.
                widest = std::max(widest, halfWidth - from);
                EXPECT_GE(widest, 8.0f) << "at " << record.distance << " m, sample " << sample;
            }
            ASSERT_EQ(checked, want) << "every mover is in the register";
        }
    }
}

// A few of the later tracks send enemies: each spawner stands on the road between the start and
// the finish and, built with the race scene's templates, sends its first enemy when the race starts.
TEST(TrackObjects, LaterCatalogueTracksSendEnemiesFromTheRoad) {
    Catalogue catalogue;
    size_t withEnemies = 0;
    for (size_t level = 0; level < catalogue.tracks.size(); ++level) {
        const TrackData& track = catalogue.tracks[level];
        SCOPED_TRACE(track.clientID);
        // With 12 tracks this covers levels 0 to 5, the first half of the catalogue.
        if (level < catalogue.tracks.size() / 2) {
            EXPECT_TRUE(track.enemySpawners.empty()) << "none early on";
        }
        if (track.enemySpawners.empty()) continue;
        ++withEnemies;
        RaceTrack race;
        race.objects.creator->LoadTrack(track);
        const skid::Spline& spline = *race.objects.spline;
        for (const auto& spawner : track.enemySpawners) {
            skid::RaycastHit hit;
            // A ray from 1 m above the spawner's position must meet the road first; an obstacle or
            // ramp at that spot would be hit instead and fail the next check.
            ASSERT_TRUE(race.RayHits(spawner.pos + glm::vec3(0, 1, 0), {0, -1, 0}, 2.0f, hit));
            EXPECT_EQ(hit.collider, race.objects.surfaceCollider) << "on the road, clear of furniture";
            const float along = spline.TfToDistance(spline.GetNearestTf(spawner.pos));
            EXPECT_GT(along, spline.TfToDistance(track.startTF));
            EXPECT_LT(along, spline.TfToDistance(track.finishTF));
        }
        // Frames are run before the start is sent, to show that loading the track and letting time
        // pass do not bring out an enemy.
        race.engine.RunFrames(2);
        EXPECT_TRUE(race.engine.GetScene().FindObjectsOfType<QNGameplay::Enemy>().empty());
        QNGameplay::GameplayEvents::SendRaceStarted();
        race.engine.RunFrames(1);
        // One frame after the start there is exactly one enemy for each spawner.
        EXPECT_EQ(race.engine.GetScene().FindObjectsOfType<QNGameplay::Enemy>().size(),
                  track.enemySpawners.size());
    }
    // Tracks without spawners are skipped above, so without this count the test would pass on a
    // catalogue that has none.
    EXPECT_GE(withEnemies, 2u);
}

// Follows the invisible walls through one game by casting sideways at a height where the visible
// walls cannot be hit, since those are 1 m high and have colliders of their own.
TEST(TrackObjects, WallsStandFromGameStartUntilRestart) {
    Catalogue catalogue;
    ASSERT_FALSE(catalogue.tracks.empty());
    RaceTrack race;
    race.objects.creator->LoadTrack(catalogue.tracks.front());
    const skid::Spline& spline = *race.objects.spline;
    const float tf = 0.5f;
    // The road's own right at this point, since the spline may be heading any way halfway along.
    const glm::vec3 right = spline.GetOrientation(tf) * glm::vec3(1, 0, 0);
    // Above the visible wall, below its invisible copy.
    const glm::vec3 from = spline.GetPoint(tf) + glm::vec3(0, 5, 0);
    skid::RaycastHit hit;
    EXPECT_FALSE(race.RayHits(from, right, 30.0f, hit)) << "no wall before the game starts";

    QNGameplay::GameplayEvents::SendGameStartedEvent();
    ASSERT_EQ(race.objects.creator->GetSpawnedWalls().size(), 2u);
    for (const glm::vec3& side : {right, -right}) {
        ASSERT_TRUE(race.RayHits(from, side, 30.0f, hit));
        EXPECT_EQ(hit.gameObject->GetName(), TrackSplineCreator::WALL_COL_NAME);
        // Half of the 25 m width, as the ray starts over the centre line.
        EXPECT_NEAR(hit.distance, 12.5f, 0.3f) << "the road's edge";
    }

    QNGameplay::GameplayEvents::SendRestartGameEvent();
    // The walls are looked for one frame after the restart is sent, so they need not vanish during
    // the call itself.
    race.engine.RunFrames(1);
    EXPECT_FALSE(race.RayHits(from, right, 30.0f, hit));
}

TEST(TrackObjects, JumpRampRisesFromItsTakeOffTowardsTheLanding) {
    Catalogue catalogue;
    const TrackData* withJump = nullptr;
    // The loop runs on after a match, but the null check keeps the first track that has a jump.
    for (const TrackData& track : catalogue.tracks)
        if (!track.jumps.empty() && !withJump) withJump = &track;
    ASSERT_NE(withJump, nullptr);
    RaceTrack race;
    race.objects.creator->LoadTrack(*withJump);
    const TrackData::JumpData& record = withJump->jumps.front();
    // A unit vector from take-off to landing, so the factors 2 and 10 below are metres along the
    // jump.
    const glm::vec3 along = glm::normalize(record.end - record.start);
    skid::RaycastHit hit;
    // Just past the take-off the ramp is low, further on it is higher.
    ASSERT_TRUE(race.RayHits(record.start + along * 2.0f + glm::vec3(0, 10, 0), {0, -1, 0}, 20.0f, hit));
    // Saved now because the second ray writes its result into the same `hit`.
    const float low = hit.point.y;
    ASSERT_TRUE(race.RayHits(record.start + along * 10.0f + glm::vec3(0, 10, 0), {0, -1, 0}, 20.0f, hit));
    // The surface must climb more than 1 m over the 8 m between the two rays, which a flat road or
    // a ramp facing the other way would not do.
    EXPECT_GT(hit.point.y, low + 1.0f);
    EXPECT_GT(low, 0.1f);
}

}  // namespace
}  // namespace QNScenes
