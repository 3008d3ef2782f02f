/*
 * Checks the obstacle register and the steering answer worked out from it, along with the
 * finishing line, the first-frame hold on obstacle bodies, a sliding hazard and the haptic pulses
 * of a crash. Tests that need a road build a StraightTrack, whose spline runs straight along z, so
 * an obstacle's z is its distance and its x its offset. They fill the register, run frames by hand
 * and read the answer or the scene back. Several expectations change once a frame has run, so the
 * position of RunFrames and Tick between the checks matters.
 */
#include "hazards/ObstacleManager.h"

#include "cars/AICarController.h"
#include "cars/Car.h"
#include "core/services/RecordingServices.h"
#include "core/umbrella/Umbrella.h"
#include "hazards/Obstacle.h"
#include "hazards/PatternDrawer.h"
#include "hazards/TrackHazardBuilder.h"
#include "hazards/Wall.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "support/RecordingHaptics.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// A straight track along +z from 0 to 500 m; the current track is `width` wide and finishes at 0.5.
struct StraightTrack {
    // Members are initialised in declaration order: scene refers into engine, and spline and
    // manager are created in scene, so engine has to stay first.
    skid::Engine engine;
    skid::Scene& scene = engine.GetScene();
    skid::Spline* spline = scene.CreateGameObject("Spline")->AddComponent<skid::Spline>();
    ObstacleManager* manager = scene.CreateGameObject("Obstacles")->AddComponent<ObstacleManager>();

    explicit StraightTrack(float width = 25.0f) {
        // Straight interpolation between the two points makes the length 500 m, so a track
        // fraction turns directly into metres: finishTF 0.5 is z = 250.
        spline->SetInterpolation(skid::SplineInterpolation::LINEAR);
        spline->AddPoints(std::vector<glm::vec3>{{0, 0, 0}, {0, 0, 500}});
        spline->Refresh();
        manager->SetTrackSpline(spline);
        TrackData track;
        track.width = width;
        track.finishTF = 0.5f;
        track.controlPoints = {{0, 0, 0}, {0, 0, 500}};
        // The catalogue belongs to TrackManager's shared instance, so each StraightTrack replaces
        // what an earlier one left there.
        TrackManager::Instance()->SetCatalogue({track});
    }

    skid::GameObject* Place(float x, float z) {
        skid::GameObject* object = scene.CreateGameObject("Obstacle");
        object->GetTransform().SetPosition({x, 0.0f, z});
        manager->AddObstacle(*object);
        return object;
    }
};

TEST(ObstacleManager, QueryWindowIsOpenAtBothEnds) {
    StraightTrack t;
    t.Place(0.0f, 100.0f);
    const float d = t.manager->GetObstacleList()[0].distance;
    ASSERT_NEAR(d, 100.0f, 1e-3f);
    // An obstacle counts while carDistance - d lies strictly between -70 and 18. With d = 100 that
    // means a car between 30 and 118, both ends excluded.
    const struct {
        float carDistance;
        bool counts;
    } cases[] = {{d + 18.0f, false}, {d + 17.9f, true}, {d - 70.0f, false}, {d - 69.9f, true}, {d, true}};
    for (auto c : cases) {
        // Car and obstacle both sit at x = 0: a counted obstacle moves the answer to 0 + 8, and
        // one outside the window leaves the car's own offset, 0.
        const float wanted = c.counts ? 8.0f : 0.0f;
        EXPECT_EQ(t.manager->AIAvoidObstacles(c.carDistance, 0.0f), wanted) << c.carDistance - d;
    }
}

TEST(ObstacleManager, AvoidanceChoosesTheNearestClearOffset) {
    // An obstacle blocks offsets up to and including 7.6 m from its own and offers candidates 8 m
    // to either side. A candidate must lie inside half the width, 12.5 m here with the bound
    // excluded, and be clear of the other obstacle. Obstacles at 3 and -3 offer 11, -5, 5 and -11;
    // -5 and 5 are 2 m from the other obstacle, which leaves 11 and -11, equally far from a car at
    // 0.
    const struct {
        const char* what;
        std::vector<glm::vec2> obstacles;  // (x, z)
        float car;
        float want;
    } cases[] = {
        {"nothing in range", {{0, 300}}, 0.0f, 0.0f},
        {"exactly 7.6 across hits", {{0, 100}}, 7.6f, 8.0f},
        {"a little more misses", {{0, 100}}, 7.61f, 7.61f},
        {"the nearer clear side", {{3, 100}}, 2.0f, -5.0f},
        {"... on either side", {{-3, 100}}, 2.0f, 5.0f},
        {"no right-hand candidate at half the width", {{4.5f, 100}}, 4.5f, -3.5f},
        {"no left-hand candidate at half the width", {{-4.5f, 100}}, -4.5f, 3.5f},
        {"a tie goes to the plus side", {{0, 100}}, 0.0f, 8.0f},
        {"a tie goes to the obstacle first along the track", {{3, 100}, {-3, 110}}, 0.0f, 11.0f},
        {"... whichever side it is on", {{3, 110}, {-3, 100}}, 0.0f, -11.0f},
        {"no clear candidate keeps the car's own", {{6, 100}, {-6, 105}}, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        // A new fixture per case starts with an empty register, so no obstacle carries over.
        StraightTrack t;
        for (glm::vec2 o : c.obstacles) t.Place(o.x, o.y);
        // The tie between two obstacles is settled by their order along the track, and one case
        // places z = 110 before z = 100, so the list is sorted before the query.
        t.manager->SortObstacleList();
        EXPECT_NEAR(t.manager->AIAvoidObstacles(90.0f, c.car), c.want, 1e-4f) << c.what;
    }
}

TEST(ObstacleManager, ADestroyedObstacleStopsCountingAtOnce) {
    StraightTrack t;
    skid::GameObject* crate = t.Place(0.0f, 100.0f);
    // Shows that the crate counted beforehand, so the 0 further down comes from its destruction.
    ASSERT_EQ(t.manager->AIAvoidObstacles(90.0f, 0.0f), 8.0f);
    t.scene.Destroy(crate);
    EXPECT_EQ(t.manager->AIAvoidObstacles(90.0f, 0.0f), 0.0f) << "still in the scene until the frame ends";
    t.engine.RunFrames(1);
    EXPECT_EQ(t.manager->AIAvoidObstacles(90.0f, 0.0f), 0.0f);
    EXPECT_EQ(t.manager->GetObstacleList().size(), 1u) << "the record stays until the next track";
}

TEST(ObstacleManager, PlayerCarMarksItsStartOnTheCentreLine) {
    StraightTrack t;
    skid::GameObject* car = t.scene.CreateGameObject("Car");
    car->GetTransform().SetPosition({5.0f, 0.5f, 40.0f});
    t.manager->AddPlayerCarObstacle(*car);
    // The car drives off after it was added: the record has to keep the 40 m of the start, and its
    // x_offset is 0 although the car stood at x = 5.
    car->GetTransform().SetPosition({0.0f, 0.5f, 200.0f});
    ASSERT_EQ(t.manager->GetObstacleList().size(), 1u);
    EXPECT_NEAR(t.manager->GetObstacleList()[0].distance, 40.0f, 1e-3f);
    EXPECT_EQ(t.manager->GetObstacleList()[0].x_offset, 0.0f);
    t.manager->ClearAllObstacle();
    EXPECT_TRUE(t.manager->GetObstacleList().empty());
}

TEST(ObstacleManager, FinishingLineStandsAtTheFinishOneFrameAfterGenerate) {
    StraightTrack t(40.0f);
    t.engine.GetResources().RegisterTemplate("Finish", [](skid::GameObject&) {});
    t.manager->SetFinishingLineTemplate("Finish");
    t.manager->Generate();
    // Generate does not make the line at once; the pointer stays null until a frame has run.
    EXPECT_EQ(t.manager->GetFinishingLine(), nullptr);
    t.engine.RunFrames(1);
    skid::GameObject* line = t.manager->GetFinishingLine();
    ASSERT_NE(line, nullptr);
    EXPECT_NEAR(line->GetTransform().GetPosition().z, 250.0f, 1e-3f);
    EXPECT_EQ(line->GetTransform().GetLocalScale(), glm::vec3(1.0f)) << "40 m wide x 0.025";

    // An ObjectRef turns false once its object is gone, which the raw pointer cannot show.
    skid::ObjectRef<skid::GameObject> first = line;
    t.manager->Generate();
    t.engine.RunFrames(1);
    EXPECT_FALSE(first) << "the old line is gone";
    EXPECT_NE(t.manager->GetFinishingLine(), nullptr);
    t.engine.RunFrames(1);
    EXPECT_EQ(t.manager->GetTransform().ChildCount(), 1u) << "one finishing line at a time";
}

TEST(ObstacleManager, ObstacleBodyIsHeldForItsFirstFrame) {
    skid::Engine engine;
    skid::PhysicsWorld world{engine};
    // The kinematic flag is set while the object is inactive and before Obstacle is added, so the
    // designer's choice is in place when the object becomes active.
    auto build = [&](bool designerKinematic) {
        skid::GameObject* object = engine.GetScene().CreateGameObject("Barrel");
        object->SetActive(false);
        object->AddComponent<skid::BoxCollider>();
        object->AddComponent<skid::Rigidbody>()->SetKinematic(designerKinematic);
        object->AddComponent<Obstacle>(Obstacle::Type::BARREL);
        object->SetActive(true);
        return object->GetComponent<skid::Rigidbody>();
    };
    skid::Rigidbody* free = build(false);
    skid::Rigidbody* fixed = build(true);
    EXPECT_TRUE(free->IsKinematic());
    // Taken before the first frame, so the exact comparison afterwards would show any fall during
    // it.
    const glm::vec3 placed = free->GetTransform().GetPosition();
    engine.RunFrames(1);
    EXPECT_FALSE(free->IsKinematic());
    EXPECT_TRUE(fixed->IsKinematic()) << "a designer's kinematic body stays so";
    EXPECT_EQ(free->GetTransform().GetPosition(), placed) << "it did not fall while held";
}

// A barrel sliding across the road and back: placed from its record under a pivot, it moves on the
// game's clock, keeps its kinematic body past the first frame, draws its path, and the register
// answers for where it is now.
TEST(ObstacleManager, ASlidersRecordFollowsItSoTheAvoidanceAnswerChanges) {
    StraightTrack t;
    skid::PhysicsWorld world{t.engine};
    t.engine.GetResources().RegisterTemplate("Barrel", [](skid::GameObject& root) {
        root.AddComponent<skid::BoxCollider>();
        root.AddComponent<skid::Rigidbody>();
        root.AddComponent<Obstacle>(Obstacle::Type::BARREL);
    });
    auto* builder = t.scene.CreateGameObject("Hazards")->AddComponent<TrackHazardBuilder>();
    builder->SetObstacleParent(&t.scene.CreateGameObject("Parent")->GetTransform());
    builder->SetTemplates({"", "Barrel", "", "", ""});
    TrackData::PatternData pattern;
    // With a single movement, ping-pong is what turns the barrel round: Pattern steps past the end
    // of its list and plays the same movement backwards. Without it the barrel would jump back to
    // -6 after 2 s and fail the far-side check.
    pattern.pingpong = true;
    TrackData::PatternMovementData slide;
    // 3 is PatternMovement::TYPE::POSITION, the type PatternDrawer draws, hence the one line
    // expected below.
    slide.type = 3;
    slide.initial = {-6, 0, 0};
    slide.end = {6, 0, 0};
    slide.duration = 2.0f;
    pattern.movements = {slide};
    skid::GameObject* barrel = builder->PlaceObstacle({{0, 0, 100}, ObstacleType::BARREL, pattern});
    ASSERT_NE(barrel, nullptr);
    t.manager->AddObstacle(*barrel);
    const skid::Transform* pivot = barrel->GetTransform().GetParent();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->GetPosition(), glm::vec3(0, 0, 100)) << "the pivot stands at the record's place";
    ASSERT_NE(pivot->GetGameObject().GetComponent<PatternDrawer>(), nullptr);

    // Two frames give the release of held bodies its turn before the kinematic flag is checked.
    // The barrel covers 12 m in 2 s, so in 0.04 s it moves at most 0.24 m.
    t.engine.Tick(0.02);
    t.engine.Tick(0.02);
    EXPECT_TRUE(barrel->GetComponent<skid::Rigidbody>()->IsKinematic())
        << "the first frame's release leaves it";
    ASSERT_EQ(pivot->GetGameObject().GetComponent<PatternDrawer>()->Lines().size(), 1u)
        << "its path on the road";
    // The barrel near -6 blocks a car at -5. Its left candidate, near -14, is off the road, so the
    // answer is the right one, near 2.
    const float early = t.manager->AIAvoidObstacles(90.0f, -5.0f);
    EXPECT_NEAR(t.manager->GetObstacleList()[0].x_offset, -6.0f, 0.5f);
    for (int i = 0; i < 50; ++i) t.engine.Tick(0.02);  // a second on: across the middle
    EXPECT_NEAR(barrel->GetTransform().GetPosition().x, 0.0f, 0.5f);
    // The total is now 2.04 s. The time beyond the first pass goes into the way back, so the
    // barrel stands about 0.24 m short of 6, within the tolerance.
    for (int i = 0; i < 50; ++i) t.engine.Tick(0.02);  // at the far side
    EXPECT_NEAR(t.manager->GetObstacleList()[0].x_offset, 6.0f, 0.5f);
    // The barrel is now nearly 11 m from the car's offset, more than the 7.6 m it blocks.
    const float late = t.manager->AIAvoidObstacles(90.0f, -5.0f);
    EXPECT_NE(early, late) << "a car at -5 steers round it early and keeps its line once it has gone";
    EXPECT_EQ(late, -5.0f);
}

TEST(ObstacleManager, PlayersCarHittingAnObstacleOrWallGivesAPulse) {
    QNCore::RecordingHaptics haptics;
    QNCore::Umbrella::Instance().InitialiseHapticsUmbrella(&haptics);
    skid::Engine engine;
    skid::Scene& scene = engine.GetScene();
    Obstacle* barrel = scene.CreateGameObject("Barrel")->AddComponent<Obstacle>(Obstacle::Type::BARREL);
    Obstacle* cone = scene.CreateGameObject("Cone")->AddComponent<Obstacle>(Obstacle::Type::CONE);
    Wall* wall = scene.CreateGameObject("Wall")->AddComponent<Wall>();
    // Contacts reach the obstacle from a part of each car's object.
    skid::GameObject* playersCar = scene.CreateGameObject("PlayerCar");
    playersCar->AddComponent<Car>();
    // The opponent has a Car too, so the AICarController is what sets it apart from the player's
    // car.
    skid::GameObject* opponentsCar = scene.CreateGameObject("OpponentCar");
    opponentsCar->AddComponent<AICarController>();
    opponentsCar->AddComponent<Car>();
    skid::Collision player;
    player.gameObject = scene.CreateGameObject("Collider", &playersCar->GetTransform());
    skid::Collision opponent;
    opponent.gameObject = scene.CreateGameObject("Collider", &opponentsCar->GetTransform());
    skid::Collision scenery;
    barrel->OnCollisionEnter(player);
    cone->OnCollisionEnter(player);
    wall->OnCollisionEnter(player);
    barrel->OnCollisionEnter(opponent);
    wall->OnCollisionEnter(opponent);
    cone->OnCollisionEnter(scenery);
    std::vector<QNCore::HapticType> pulses;
    for (const auto& pulse : haptics.Pulses()) pulses.push_back(pulse.type);
    // Pulses are compared in order of contact: barrel, cone, wall. Exact equality also shows that
    // the two opponent contacts and the scenery contact added none.
    EXPECT_EQ(pulses, (std::vector{QNCore::HapticType::MEDIUM, QNCore::HapticType::LIGHT,
                                   QNCore::HapticType::MEDIUM}));
    // The umbrella was given the address of the local haptics, so it is cleared before that goes
    // out of scope. An ASSERT failing above would return before this line; the EXPECT carries on.
    QNCore::Umbrella::Instance().Clear();
}

}  // namespace
}  // namespace QNGameplay
