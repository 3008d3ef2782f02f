/*
 * Drives opponents along a straight 400 m race and checks lane keeping, detours, the stop at the
 * end and what makes a contact a crash. Opponent builds the track, the ground and the car, and
 * Rammer adds a moving body to hit it. The road runs along +z with its centre at x = 0, so a car's
 * x is also its offset across the road. Tests that need the car to drive send the race start after
 * a few frames.
 */
#include "cars/AICarController.h"

#include "cars/CarFall.h"
#include "gameplay/GameSounds.h"
#include "hazards/ObstacleManager.h"
#include "support/AICarTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QNGameplay::testing {
namespace {

class AICarControllerSceneTest : public AICarTestScene {
protected:
    // One opponent on a 400 m race at level 6, in the lane `lane`, `metres` after the start line.
    Car& Opponent(float lane, float metres, float topSpeed = 30.0f) {
        StraightTrack(6, 400.0f);
        GroundAt(0.0f);
        const TrackData& track = *TrackManager::Instance()->GetCurrent();
        // The spline is addressed by tf, so the start line is turned into metres, moved on, and
        // turned back.
        const float tf = m_spline->DistanceToTf(m_spline->TfToDistance(track.startTF) + metres);
        Car* car = m_manager->SpawnCar(tf, true, topSpeed);
        EXPECT_NE(car, nullptr);
        AICarController& driver = *car->GetComponent<AICarController>();
        // This sets both the lane wanted and the offset steered for. With the car moved sideways
        // to match, it begins in its lane and has no lane change to make first.
        driver.SetRoadOffset(lane);
        car->GetTransform().SetPosition(m_spline->GetPoint(tf) + glm::vec3(lane, 0.0f, 0.0f));
        return *car;
    }

    // A box rammer on the cars' layer, moving at `velocity`.
    skid::Rigidbody* Rammer(const glm::vec3& position, const glm::vec3& velocity) {
        skid::GameObject* object = m_engine.GetScene().CreateGameObject("Rammer");
        // Only contacts on this layer are considered as rams, so without it even a fast hit would
        // leave the car driving.
        object->SetLayer(CollisionLayers::CAR_COLLIDER);
        object->GetTransform().SetPosition(position);
        auto* collider = object->AddComponent<skid::BoxCollider>();
        collider->SetSize({2.0f, 1.0f, 4.0f});
        collider->SetCenter({0.0f, 0.6f, 0.0f});
        auto* body = object->AddComponent<skid::Rigidbody>();
        body->SetMass(10.0f);
        // Without gravity or rotation the box keeps level and travels straight at the speed it was
        // given until it hits something.
        body->SetUseGravity(false);
        body->SetConstraints(skid::FREEZE_ROTATION);
        body->SetVelocity(velocity);
        return body;
    }
};

TEST_F(AICarControllerSceneTest, AnOpponentDrivesItsLaneToTheEndOfTheSplineAndStopsThere) {
    Car& car = Opponent(6.0f, 0.0f, 40.0f);
    // The reference goes empty if the car is destroyed. At the end of the spline an opponent must
    // be made dormant, while other cars are destroyed there.
    skid::ObjectRef<Car> ref(&car);
    Frames(2);
    GameplayEvents::SendRaceStarted();
    float worstLane = 0.0f;
    // The frame limit ends the loop if the car never gets to the end. The state check after it
    // then fails.
    for (int frame = 0; frame < 1500 && car.State() != Car::CarState::DORMANT; ++frame) {
        Frames(1);
        ASSERT_TRUE(ref);
        // Measured only while the car is driving and past the first 30 m, so the start and the run
        // after the finish do not count.
        if (car.State() == Car::CarState::DRIVING && DistanceAfterStart(car) > 30.0f)
            worstLane = std::max(worstLane, std::fabs(car.GetTransform().GetPosition().x - 6.0f));
    }
    EXPECT_EQ(car.State(), Car::CarState::DORMANT);
    EXPECT_FALSE(car.GetGameObject().IsActiveSelf()) << "a dormant car is switched off";
    // The car goes dormant within 2 m of the end. One more metre is allowed, so on a 400 m spline
    // it must be beyond 397.
    EXPECT_GT(m_spline->TfToDistance(m_spline->GetNearestTf(car.GetTransform().GetPosition())),
              m_spline->GetLength() - 2.0f - 1.0f);
    EXPECT_LT(worstLane, 0.5f) << "it keeps to its lane";
    EXPECT_GE(car.GetFinishingPosition(), 0) << "it crossed the finish on the way";
}

TEST_F(AICarControllerSceneTest, AnOpponentStepsAroundAnObstacleInItsLaneAndBack) {
    Car& car = Opponent(0.0f, 0.0f);
    ObstacleManager* obstacles = ObstacleManager::Instance();
    obstacles->SetTrackSpline(m_spline);
    skid::GameObject* block = m_engine.GetScene().CreateGameObject("Block");
    // In the middle of the car's lane and 120 m ahead, which gives it room to see the block and
    // move over.
    block->GetTransform().SetPosition(car.GetTransform().GetPosition() + glm::vec3(0.0f, 0.0f, 120.0f));
    block->AddComponent<skid::BoxCollider>()->SetSize({3.0f, 3.0f, 3.0f});
    obstacles->AddObstacle(*block);
    int touches = 0;
    // Contacts reach the driver through the detector on this part, so the count is taken there.
    // Only the block is counted, not the ground or anything else.
    car.GetTransform()
        .Find("CarCollider")
        ->GetGameObject()
        .GetComponent<CollisionDetector>()
        ->Init([&](const skid::Collision& collision) { touches += collision.gameObject == block ? 1 : 0; });
    Frames(2);
    GameplayEvents::SendRaceStarted();
    float widest = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        Frames(1);
        widest = std::max(widest, std::fabs(car.GetTransform().GetPosition().x));
    }
    EXPECT_EQ(touches, 0);
    // The block is centred on x = 0, so the car's own offset is its distance from the block's
    // middle.
    EXPECT_GT(widest, ObstacleManager::MIN_HITTING_DISTANCE) << "it went round";
    // 200 m is well beyond the block at 120, so the car has passed it and had time to return.
    EXPECT_GT(DistanceAfterStart(car), 200.0f);
    EXPECT_LT(std::fabs(car.GetTransform().GetPosition().x), 0.5f) << "and came back to its lane";
}

TEST_F(AICarControllerSceneTest, AnOpponentAsideGoesOnOutwardsRatherThanBackAcrossTheObstacle) {
    Car& car = Opponent(0.0f, 0.0f);
    ObstacleManager* obstacles = ObstacleManager::Instance();
    obstacles->SetTrackSpline(m_spline);
    const glm::vec3 start = car.GetTransform().GetPosition();
    // The first blocks the lane and sends the car right (+7, the shorter way round); the second,
    // seen later, blocks +7. From the lane the best way round both is -9, back across the first;
    // from where the car is, further right, as far as clears the second.
    std::vector<skid::GameObject*> blocks;
    // Measured from the lane at 0, -9 is nearer than 11, the first clear offset to the right of
    // both. Measured from a car already at 7, 11 is only 4 away and -9 is 16.
    for (const glm::vec3& at : {glm::vec3(-1.0f, 0.0f, 60.0f), glm::vec3(3.0f, 0.0f, 100.0f)}) {
        skid::GameObject* block = m_engine.GetScene().CreateGameObject("Block");
        block->GetTransform().SetPosition(start + at);
        block->AddComponent<skid::BoxCollider>()->SetSize({3.0f, 3.0f, 3.0f});
        obstacles->AddObstacle(*block);
        blocks.push_back(block);
    }
    // With more than one obstacle the list is put in order before the car first asks it for a way
    // round.
    obstacles->SortObstacleList();
    int touches = 0;
    car.GetTransform()
        .Find("CarCollider")
        ->GetGameObject()
        .GetComponent<CollisionDetector>()
        ->Init([&](const skid::Collision& collision) {
            touches += std::count(blocks.begin(), blocks.end(), collision.gameObject) > 0 ? 1 : 0;
        });
    Frames(2);
    GameplayEvents::SendRaceStarted();
    float leftmost = 0.0f;
    float rightmost = 0.0f;
    // Runs to 10 m past the second block, so both detours are covered.
    while (car.GetTransform().GetPosition().z < start.z + 110.0f) {
        Frames(1);
        // Reads the offset steered for and not the car's position, which would show a change of
        // side later and more weakly.
        leftmost = std::min(leftmost, car.GetComponent<AICarController>()->GetCurrentXOffset());
        rightmost = std::max(rightmost, car.GetComponent<AICarController>()->GetCurrentXOffset());
    }
    EXPECT_EQ(touches, 0);
    EXPECT_GE(leftmost, 0.0f) << "it never swung back to the left";
    EXPECT_GT(rightmost, 3.0f + ObstacleManager::MIN_HITTING_DISTANCE) << "clear of the second";
    // The choices of 7 and -9 both lie 8 m from the first block at -1. The same clearance to the
    // right of the second, at 3, gives 11.
    EXPECT_LE(rightmost, 11.0f);
}

TEST_F(AICarControllerSceneTest, AHardRamCrashesTheOpponentAndItBlowsUpOnce) {
    Car& car = Opponent(0.0f, 50.0f);
    skid::ObjectRef<Car> ref(&car);
    Frames(5);
    const glm::vec3 at = car.GetTransform().GetPosition();
    // At 20 m/s the box is over both limits, 10 for the rammer's own speed and 5 for the speed at
    // which the two meet.
    Rammer(at + glm::vec3(-6.0f, 0.0f, 0.0f), {20.0f, 0.0f, 0.0f});
    // Stops at the first frame in which the car is crashing, so the sound is counted before later
    // contacts can add to it.
    for (int frame = 0;
         frame < 30 && car.GetComponent<AICarController>()->GetState() == AICarController::AIState::DRIVING;
         ++frame)
        Frames(1);
    EXPECT_EQ(car.GetComponent<AICarController>()->GetState(), AICarController::AIState::CRASHING);
    EXPECT_EQ(TimesPlayed(AICarController::CAR_TO_CAR_SFX), 1);
    // Thrown clear of the road as well: its fall ends about when its crash does.
    car.GetTransform().SetPosition(at + glm::vec3(60.0f, 0.0f, 0.0f));
    // The wait before the explosion is drawn between 0.3 and 2 s, so three seconds cover any draw.
    Frames(static_cast<int>(3.0 / STEP));
    // The car is gone by now, so only the reference may be asked and not `car`.
    EXPECT_FALSE(ref) << "blown up";
    EXPECT_EQ(TimesPlayed(GameSounds::EXPLOSION), 1) << "a crash that also falls off blows up once";
}

// Calls the explosion twice with no frame between, so the car object has had no update in which to
// go away. The second call must do nothing, which the single sound shows.
TEST_F(AICarControllerSceneTest, ACrashAndAFallEndingInOneFrameBlowTheCarUpOnce) {
    Car& car = Opponent(0.0f, 50.0f);
    Frames(2);
    car.GetFall()->ExplodeCar(true);  // the crash's end
    car.GetFall()->ExplodeCar(true);  // the fall's end, the same frame
    EXPECT_EQ(TimesPlayed(GameSounds::EXPLOSION), 1);
}

TEST_F(AICarControllerSceneTest, ASlowRammerDoesNotCrashTheOpponent) {
    Car& car = Opponent(0.0f, 50.0f);
    Frames(5);
    // 9 m/s is over the limit of 5 for the meeting speed but under the 10 asked of the rammer.
    // Both must be passed, so the car drives on.
    Rammer(car.GetTransform().GetPosition() + glm::vec3(-6.0f, 0.0f, 0.0f), {9.0f, 0.0f, 0.0f});
    Frames(60);
    EXPECT_EQ(car.GetComponent<AICarController>()->GetState(), AICarController::AIState::DRIVING);
}

TEST_F(AICarControllerSceneTest, AContactWithoutABodyIsIgnored) {
    Car& car = Opponent(0.0f, 50.0f);
    Frames(5);
    skid::GameObject* post = m_engine.GetScene().CreateGameObject("Post");
    // The post is on the layer that can ram, so the missing rigidbody is the only thing that
    // spares the car.
    post->SetLayer(CollisionLayers::CAR_COLLIDER);
    post->GetTransform().SetPosition(car.GetTransform().GetPosition() + glm::vec3(0.0f, 0.0f, 10.0f));
    // The post blocks the lane 10 m ahead and is not given to the obstacle manager, so the car has
    // no reason to steer round it.
    post->AddComponent<skid::BoxCollider>()->SetSize({4.0f, 3.0f, 1.0f});
    GameplayEvents::SendRaceStarted();
    Frames(60);
    EXPECT_EQ(car.GetComponent<AICarController>()->GetState(), AICarController::AIState::DRIVING);
}

}  // namespace
}  // namespace QNGameplay::testing
