/*
 * Loads small hand-made tracks into a scene with a real spline, surface extruder, hazard builder
 * and walls, then checks the resulting scene objects. Tests build their own TrackScene, feed it
 * TrackData from Straight, send game events where needed, and read the outcome from the spline,
 * the obstacle manager or the scene tree. The curve and new objects can be checked straight after
 * a load, but destroyed objects may linger until a frame has run, so tests run one before counting
 * what is left.
 */
#include "track/TrackSplineCreator.h"

#include "gameplay/GameplayEvents.h"
#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/ObstacleManager.h"
#include "hazards/TrackHazardBuilder.h"
#include "hazards/Wall.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace QNGameplay {
namespace {

// Road and kerb differ on both axes and the barrier's y and z differ from its x, so a mixed-up
// module or axis shows in a comparison.
constexpr glm::vec2 ROAD_SCALE{25.0f, 1.0f};
constexpr glm::vec2 KERB_SCALE{2.0f, 0.5f};
constexpr glm::vec3 BARRIER_SCALE{1.0f, 3.0f, 2.0f};

// A race scene's track part in miniature: the spline, a generator of two modules, a back barrier,
// the hazard builder with an obstacle parent and templates, one wall with its mesh and one wall
// without.
struct TrackScene {
    skid::Engine engine{7};
    skid::PhysicsWorld world{engine};
    skid::Scene& scene = engine.GetScene();
    skid::Spline* spline = scene.CreateGameObject("Spline")->AddComponent<skid::Spline>();
    skid::GameObject* surface = scene.CreateGameObject("Surface");
    skid::SplineExtruder* generator = surface->AddComponent<skid::SplineExtruder>();
    skid::GameObject* barrier = scene.CreateGameObject("BackBarrier");
    skid::GameObject* obstacles = scene.CreateGameObject("Obstacles");
    skid::GameObject* wall = scene.CreateGameObject("Wall");
    skid::GameObject* bareWall = scene.CreateGameObject("BareWall");
    // First child of its wall, which is where SetWalls looks; BareWall has none and is there to be
    // skipped.
    skid::GameObject* wallMesh = scene.CreateGameObject("WallMesh", &wall->GetTransform());
    // A different object from the obstacle parent above despite the same name, so child counts on
    // that parent cover just what the hazard builder placed.
    ObstacleManager* manager = scene.CreateGameObject("Obstacles")->AddComponent<ObstacleManager>();
    TrackSplineCreator* creator = scene.CreateGameObject("Creator")->AddComponent<TrackSplineCreator>();
    // Not passed to the creator, which finds it through the scene lookup on each load.
    TrackHazardBuilder* hazards = scene.CreateGameObject("Hazards")->AddComponent<TrackHazardBuilder>();

    TrackScene() {
        auto& resources = engine.GetResources();
        // The type is captured by value, because a template runs when an obstacle is placed, after
        // this loop has ended.
        for (auto [name, type] :
             {std::pair{"Barrel", ObstacleType::BARREL}, std::pair{"Cone", ObstacleType::CONE},
              std::pair{"Crate", ObstacleType::CRATE}})
            resources.RegisterTemplate(name,
                                       [type](skid::GameObject& root) { root.AddComponent<Obstacle>(type); });
        resources.RegisterTemplate("Jump", [](skid::GameObject& root) {
            auto* start = root.GetScene().CreateGameObject("Start", &root.GetTransform());
            auto* end = root.GetScene().CreateGameObject("End", &root.GetTransform());
            root.AddComponent<Jump>()->SetEnds(&start->GetTransform(), &end->GetTransform());
        });

        skid::ExtrusionModule road, kerb;
        // The profile is 1 wide, from -0.5 to 0.5, so the x scale is the width: 25 for the road on
        // a default track.
        road.crossSection = kerb.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
        road.scale = ROAD_SCALE;
        kerb.scale = KERB_SCALE;
        generator->SetSpline(spline);
        // Module order fixes the indices used by SetExtrusions below: 0 is the road, 1 the kerb.
        generator->SetModules({road, kerb});
        barrier->GetTransform().SetLocalScale(BARRIER_SCALE);

        auto mesh = std::make_shared<skid::Mesh>();
        mesh->positions = {{0, 0, 0}, {0, 1, 0}, {0, 0, 10}};
        mesh->indices = {0, 1, 2};
        wallMesh->AddComponent<skid::MeshFilter>()->SetSharedMesh(mesh);
        wallMesh->AddComponent<skid::MeshRenderer>();
        wallMesh->AddComponent<skid::MeshCollider>();
        wallMesh->GetTransform().SetLocalPosition({12.5f, 0, 0});
        wallMesh->GetTransform().SetLocalScale({2, 1, 3});

        // Manager and creator share one spline, so obstacle distances are measured on the curve
        // that LoadTrack reshapes.
        manager->SetTrackSpline(spline);
        creator->SetTrackSpline(spline);
        creator->SetSplineGenerator(generator);
        // The default scales equal the modules' own scales, so a 25 m track, with factor 1, leaves
        // them unchanged.
        creator->SetExtrusions({{generator, 0, ROAD_SCALE}, {generator, 1, KERB_SCALE}});
        creator->SetBackBarrier(&barrier->GetTransform());
        hazards->SetObstacleParent(&obstacles->GetTransform());
        resources.RegisterTemplate("Enemy", [](skid::GameObject&) {});
        resources.RegisterTemplate("Spawner", [](skid::GameObject& root) {
            root.AddComponent<EnemySpawner>()->SetEnemyTemplate("Enemy");
        });
        hazards->SetTemplates({"Jump", "Barrel", "Cone", "Crate", "Spawner"});
        creator->SetWallObjects({wall, bareWall});
        creator->SetNumberOfNodesAfterFinishLine(3);
    }

    std::vector<glm::vec3> SplinePoints() const {
        std::vector<glm::vec3> points;
        for (skid::Transform* node : spline->FindControlPoints()) points.push_back(node->GetLocalPosition());
        return points;
    }
    // A destroyed copy can stay among the children until its destruction is carried out, so those
    // with a pending request are left out.
    std::vector<skid::GameObject*> WallCopies() const {
        std::vector<skid::GameObject*> copies;
        for (skid::Transform* child : wall->GetTransform().Children())
            if (child->GetGameObject().GetName() == TrackSplineCreator::WALL_COL_NAME &&
                !child->GetGameObject().IsDestroyRequested())
                copies.push_back(&child->GetGameObject());
        return copies;
    }
};

// The length stays 100 whatever the points span. The creator just stores it, so the obstacle
// distances expected in the tests come from the curve.
TrackData Straight(std::vector<glm::vec3> points, float width = 25.0f) {
    TrackData track;
    track.controlPoints = std::move(points);
    track.width = width;
    track.length = 100.0f;
    return track;
}

TEST(TrackSplineCreator, LoadingMovesTheNodesDropsTheSurplusAndAppendsTheRest) {
    TrackScene t;
    t.creator->LoadTrack(
        Straight({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}, {0, 0, 150}, {0, 0, 200}, {0, 0, 250}}));
    // Kept to compare pointers: reloading has to move these nodes, not replace them, which
    // positions alone would not reveal.
    std::vector<skid::Transform*> first = t.spline->FindControlPoints();
    ASSERT_EQ(first.size(), 6u);

    const std::vector<glm::vec3> fewer{{5, 0, 0}, {5, 0, 40}, {5, 0, 80}, {5, 0, 120}};
    t.creator->LoadTrack(Straight(fewer));
    EXPECT_EQ(t.SplinePoints(), fewer);
    EXPECT_EQ(t.spline->ControlPointCount(), 4u) << "the curve is refreshed at once";
    std::vector<skid::Transform*> moved = t.spline->FindControlPoints();
    EXPECT_EQ(std::vector<skid::Transform*>(first.begin(), first.begin() + 4), moved)
        << "the same nodes, moved";
    t.engine.RunFrames(1);

    // Seven points for four nodes: four move and three are appended. Both x and z change from
    // point to point, so a wrong order shows.
    const std::vector<glm::vec3> more{{0, 0, 0},   {1, 0, 30},  {2, 0, 60}, {3, 0, 90},
                                      {4, 0, 120}, {5, 0, 150}, {6, 0, 180}};
    t.creator->LoadTrack(Straight(more));
    EXPECT_EQ(t.SplinePoints(), more);
    EXPECT_EQ(t.spline->ControlPointCount(), 7u);
    // Parameter 1 is the end of the curve, so the new last node must already be part of it.
    EXPECT_EQ(t.spline->GetPoint(1.0f), more.back());
    ASSERT_EQ(t.creator->GetTrackPoints().size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(t.creator->GetTrackPoints()[i].Get()->GetTransform().GetLocalPosition(), more[i]) << i;
    EXPECT_TRUE(t.generator->IsInitialized()) << "the surface is rebuilt with the track";
}

TEST(TrackSplineCreator, WidthScalesEveryExtrusionAndTheBackBarrier) {
    const struct {
        float width;
        float factor;
        float barrierX;
    } cases[] = {{25.0f, 1.0f, 35.0f}, {50.0f, 2.0f, 70.0f}};
    // A new scene per width keeps one case from building on the other. For 50 m the factor is 50 /
    // 25 = 2 and the barrier's x is 50 * 1.4 = 70, with y and z untouched.
    for (auto c : cases) {
        TrackScene t;
        t.creator->LoadTrack(Straight({{0, 0, 0}, {0, 0, 100}}, c.width));
        EXPECT_EQ(t.generator->Modules()[0].scale, c.factor * ROAD_SCALE) << c.width;
        EXPECT_EQ(t.generator->Modules()[1].scale, c.factor * KERB_SCALE) << c.width;
        EXPECT_EQ(t.barrier->GetTransform().GetLocalScale(),
                  glm::vec3(c.barrierX, BARRIER_SCALE.y, BARRIER_SCALE.z));
    }
}

TEST(TrackSplineCreator, ObstaclesAreRegisteredOnTheTrackJustLoaded) {
    TrackScene t;
    TrackData longer = Straight({{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
    // Listed far to near, so the expected 300 before 600 proves the sort. The jump is there to be
    // counted among what the next load removes.
    longer.obstacles = {{{3, 0, 600}, ObstacleType::CRATE}, {{-2, 0, 300}, ObstacleType::BARREL}};
    longer.jumps = {{{0, 0, 400}, {0, 0, 440}}};
    t.creator->LoadTrack(longer);
    ASSERT_EQ(t.manager->GetObstacleList().size(), 2u);
    EXPECT_NEAR(t.manager->GetObstacleList()[0].distance, 300.0f, 0.5f) << "sorted by distance";
    EXPECT_NEAR(t.manager->GetObstacleList()[0].x_offset, -2.0f, 1e-3f) << "left of a track heading +z";
    EXPECT_NEAR(t.manager->GetObstacleList()[1].x_offset, 3.0f, 1e-3f);

    // Shorter, and heading +x: its right is -z. Measured on the previous track it would sit 200 m
    // along at the side, or be clamped to that track's start.
    TrackData shorter = Straight({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}});
    shorter.obstacles = {{{150, 0, 3}, ObstacleType::CONE}};
    t.creator->LoadTrack(shorter);
    ASSERT_EQ(t.manager->GetObstacleList().size(), 1u) << "the previous track's records are gone";
    EXPECT_NEAR(t.manager->GetObstacleList()[0].distance, 150.0f, 0.5f);
    EXPECT_NEAR(t.manager->GetObstacleList()[0].x_offset, -3.0f, 1e-3f) << "left of a track heading +x";

    // The first track left a jump and two obstacles under the parent; after the frame just the new
    // cone remains.
    t.engine.RunFrames(1);
    ASSERT_EQ(t.obstacles->GetTransform().ChildCount(), 1u)
        << "the previous jump and obstacles are destroyed";
    EXPECT_EQ(t.obstacles->GetTransform().GetChild(0)->GetPosition(), glm::vec3(150, 0, 3));
}

TEST(TrackSplineCreator, AnObstacleOfUnknownTypeIsSkipped) {
    TrackScene t;
    TrackData track = Straight({{0, 0, 0}, {0, 0, 500}});
    // The bad entry comes first, so the cone behind it also shows that skipping one obstacle does
    // not end the loop. Neither an object nor a record may remain for it.
    track.obstacles = {{{0, 0, 100}, static_cast<ObstacleType>(7)}, {{0, 0, 200}, ObstacleType::CONE}};
    t.creator->LoadTrack(track);
    EXPECT_EQ(t.obstacles->GetTransform().ChildCount(), 1u);
    ASSERT_EQ(t.manager->GetObstacleList().size(), 1u);
    EXPECT_NEAR(t.manager->GetObstacleList()[0].distance, 200.0f, 0.5f);
}

TEST(TrackSplineCreator, EnemySpawnersStandWhereTheTrackSaysAndSendEnemiesOnlyOnceTheRaceIsOn) {
    TrackScene t;
    TrackData track = Straight({{0, 0, 0}, {0, 0, 500}, {0, 0, 1000}});
    track.enemySpawners = {{{-6, 0, 600}}, {{5, 0, 800}}};
    t.creator->LoadTrack(track);
    std::vector<EnemySpawner*> spawners;
    for (skid::Transform* child : t.obstacles->GetTransform().Children())
        if (auto* spawner = child->GetGameObject().GetComponent<EnemySpawner>()) spawners.push_back(spawner);
    ASSERT_EQ(spawners.size(), 2u);
    EXPECT_EQ(spawners[0]->GetTransform().GetPosition(), glm::vec3(-6, 0, 600));
    EXPECT_EQ(spawners[1]->GetTransform().GetPosition(), glm::vec3(5, 0, 800));

    // Frames alone must not trigger an enemy; the race start event has to come first.
    t.engine.RunFrames(120);
    EXPECT_EQ(spawners[0]->GetSpawned(), 0) << "none before the race starts";
    GameplayEvents::SendRaceStarted();
    t.engine.RunFrames(1);
    EXPECT_EQ(spawners[0]->GetSpawned(), 1);
    EXPECT_EQ(spawners[1]->GetSpawned(), 1);
    EXPECT_EQ(spawners[0]->GetTransform().ChildCount(), 1u) << "the enemy starts at its spawner";

    // Enemies are children of their spawner, so removing the spawner takes them along.
    t.creator->LoadTrack(Straight({{0, 0, 0}, {0, 0, 500}}));
    t.engine.RunFrames(1);
    EXPECT_EQ(t.obstacles->GetTransform().ChildCount(), 0u) << "spawners and their enemies go with the track";
    EXPECT_TRUE(t.scene.FindObjectsOfType<EnemySpawner>().empty());
}

TEST(TrackSplineCreator, WallCollidersExistFromGameStartUntilRestart) {
    TrackScene t;
    t.creator->LoadTrack(Straight({{0, 0, 0}, {0, 0, 100}}));
    // Init has subscribed SetWalls to this event. No frame runs before the check, so the copies
    // are made during the call.
    GameplayEvents::SendGameStartedEvent();
    std::vector<skid::GameObject*> copies = t.WallCopies();
    ASSERT_EQ(copies.size(), 1u) << "the wall without a mesh is skipped";
    skid::GameObject* copy = copies[0];
    EXPECT_EQ(copy->GetTransform().GetLocalPosition(), glm::vec3(12.5f, 0, 0));
    EXPECT_EQ(copy->GetTransform().GetLocalScale(), glm::vec3(2, TrackSplineCreator::WALL_HEIGHT, 3));
    EXPECT_NE(copy->GetComponent<Wall>(), nullptr);
    EXPECT_FALSE(copy->GetComponent<skid::MeshRenderer>()->IsEnabled());
    ASSERT_NE(copy->GetComponent<skid::MeshCollider>(), nullptr);
    EXPECT_TRUE(copy->GetComponent<skid::MeshCollider>()->IsEnabled());
    EXPECT_FALSE(t.wallMesh->GetComponent<skid::MeshCollider>()->IsEnabled())
        << "the visible wall stops colliding";
    EXPECT_EQ(t.creator->GetSpawnedWalls().size(), 1u);

    // SetWalls destroys the earlier copies first; without that the walls would pile up to two.
    GameplayEvents::SendGameStartedEvent();
    t.engine.RunFrames(1);
    EXPECT_EQ(t.WallCopies().size(), 1u) << "a second start replaces the copies";

    // A jump makes a car's colliders pass through the walls, then collide again.
    auto* car = t.scene.CreateGameObject("Car")->AddComponent<skid::BoxCollider>();
    // Fetched after the second start, since the first start's collider has been destroyed by then.
    skid::MeshCollider* wallCollider = t.creator->GetSpawnedWalls()[0].Get();
    t.creator->IgnoreWallCollision(*car, true);
    EXPECT_TRUE(car->IsIgnoring(*wallCollider));
    t.creator->IgnoreWallCollision(*car, false);
    EXPECT_FALSE(car->IsIgnoring(*wallCollider));

    // The restart leads to DestroyWalls, which requests destruction of the copies and empties the
    // collider list.
    GameplayEvents::SendRestartGameEvent();
    t.engine.RunFrames(1);
    EXPECT_TRUE(t.WallCopies().empty());
    EXPECT_TRUE(t.creator->GetSpawnedWalls().empty());
}

}  // namespace
}  // namespace QNGameplay
