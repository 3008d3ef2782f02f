/*
 * Flies cars over jumps in a running scene and checks timing, path, landing and refusals. Tests
 * build a jump with the fixture and run one frame before launching, since TryLaunch refuses a jump
 * whose OnStart has not run. One test drives a car into the trigger and so covers the path through
 * JumpStart; the others call TryLaunch directly.
 */
#include "hazards/Jump.h"

#include "hazards/JumpStart.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

namespace QNGameplay::testing {
namespace {

class JumpSceneTest : public RaceTestScene {
protected:
    // The height curve is this constant and the height factor is 1, so each arc point has y = 3 x
    // 1 = 3, wherever the ends lie.
    static constexpr float HEIGHT = 3.0f;  // metres, the whole flight

    // A jump from `start` to `end` at `speed`, flying level at HEIGHT, with its trigger at the start.
    Jump& MakeJump(const glm::vec3& start, const glm::vec3& end, float speed) {
        skid::GameObject* root = GetScene().CreateGameObject("Jump");
        skid::GameObject* from = GetScene().CreateGameObject("Start", &root->GetTransform());
        skid::GameObject* to = GetScene().CreateGameObject("End", &root->GetTransform());
        auto* jump = root->AddComponent<Jump>();
        // SetEnds has to come before Configure, which returns without placing anything while an
        // end is missing.
        jump->SetEnds(&from->GetTransform(), &to->GetTransform());
        jump->SetFlight({speed, 1.0f, skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}}),
                         skid::AnimationCurve::Constant(HEIGHT)});
        jump->Configure({start, end});
        // A child of the start point, so it moves and turns with the ramp.
        skid::GameObject* trigger = GetScene().CreateGameObject("JumpStart", &from->GetTransform());
        auto* box = trigger->AddComponent<skid::BoxCollider>();
        box->SetSize({6.0f, 4.0f, 2.0f});
        box->SetTrigger(true);
        trigger->AddComponent<JumpStart>()->SetJump(jump);
        return *jump;
    }

    static skid::Collider& ColliderOf(Car& car) { return *car.GetComponent<skid::BoxCollider>(); }

    // Frames until the car lands (or `limit` frames).
    int FramesInTheAir(Car& car, int limit = 1000) {
        int frames = 0;
        // The limit ends the loop for a car that does not land; the result is then the limit, and
        // 0 for a car already down.
        while (car.IsJumping() && frames < limit) {
            Frames(1);
            ++frames;
        }
        return frames;
    }
};

TEST_F(JumpSceneTest, ThirtyMetresAtFifteenTakesTwoSecondsAlongTheArc) {
    Jump& jump = MakeJump({0, 0, 0}, {0, 0, 30}, 15.0f);
    Car* car = MakeCar({0, 0, -20});
    // Lets OnStart measure the distance: 30 m at 15 m/s gives the 2 s below.
    Frames(1);
    EXPECT_FLOAT_EQ(jump.GetDistance(), 30.0f);
    EXPECT_FLOAT_EQ(jump.Duration(), 2.0f);
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*car)));
    // No frame has run since the launch: the sequence sets the flag before its first wait.
    EXPECT_EQ(car->State(), Car::CarState::JUMPING);
    // 50 frames of 0.02 s are 1 s, half the flight, and the linear curve puts half the time at
    // half of the 30 m.
    Frames(50);
    const glm::vec3 halfway = car->GetTransform().GetPosition();
    EXPECT_NEAR(halfway.z, 15.0f, 0.05f);
    EXPECT_NEAR(halfway.y, HEIGHT, 1e-4f) << "the height curve gives the height above the world";
    EXPECT_NEAR(FramesInTheAir(*car) + 50, 100, 1) << "2 s of 0.02 s frames";
    EXPECT_EQ(car->State(), Car::CarState::DRIVING);
}

TEST_F(JumpSceneTest, ALandingCarLeavesAlongItsHeadingAtTheJumpSpeedWhateverItsSpeedBefore) {
    Jump& jump = MakeJump({0, 0, 0}, {10, 0, 10}, 20.0f);
    Car* car = MakeCar({-6, 0, -6});  // on the line of the jump, short of its trigger
    Frames(1);
    // Neither this speed nor its direction may survive: Land overwrites the velocity with the
    // heading times 20.
    car->GetRigidbody()->SetVelocity({30.0f, 0.0f, -5.0f});
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*car)));
    FramesInTheAir(*car);
    EXPECT_LT(glm::distance(car->GetTransform().GetPosition(), glm::vec3(10, 0, 10)), 1e-3f)
        << "put at the end";
    const glm::vec3 velocity = car->GetRigidbody()->GetVelocity();
    const glm::vec3 heading = car->GetTransform().Forward();
    EXPECT_NEAR(glm::length(velocity), 20.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(glm::normalize(velocity), heading), 1.0f, 1e-4f);
    EXPECT_NEAR(heading.x, heading.z, 1e-4f) << "it faced from the start to the end";
}

TEST_F(JumpSceneTest, SeveralCarsFlyAtOnceAndEachOnlyOnce) {
    Jump& jump = MakeJump({0, 0, 0}, {0, 0, 30}, 15.0f);
    Car* first = MakeCar({0, 0, -20});
    // 5 m beside the centre line: Aside gives (5, 0, 0), which is added to each arc point and to
    // the landing point, hence the x of 5 expected below.
    Car* second = MakeCar({5, 0, -20}, true);
    Car* third = MakeCar({-5, 0, -20});
    Frames(1);
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*first)));
    Frames(20);
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*second)));
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*third)));
    EXPECT_FALSE(jump.TryLaunch(ColliderOf(*second))) << "already in the air";
    EXPECT_EQ(jump.CarsInFlight(), 3u);
    // One of them is blown up in the air; the others fly on.
    GetScene().Destroy(&third->GetGameObject());
    Frames(1);
    EXPECT_EQ(jump.CarsInFlight(), 2u);
    FramesInTheAir(*first);
    EXPECT_TRUE(second->IsJumping()) << "it took off later";
    FramesInTheAir(*second);
    EXPECT_EQ(jump.CarsInFlight(), 0u);
    EXPECT_NEAR(first->GetTransform().GetPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(second->GetTransform().GetPosition().x, 5.0f, 1e-3f) << "side by side they fly apart";
    EXPECT_NEAR(second->GetTransform().GetPosition().z, 30.0f, 1e-3f);
    EXPECT_EQ(first->State(), Car::CarState::DRIVING);
    EXPECT_EQ(second->State(), Car::CarState::DRIVING);
}

TEST_F(JumpSceneTest, WhatIsNotACarOrAJumpWithoutSpeedFliesNothing) {
    Jump& stopped = MakeJump({0, 0, 0}, {0, 0, 30}, 0.0f);
    // The launch requires a speed above 0, so zero and negative speeds are both refused before the
    // car is touched.
    Jump& backwards = MakeJump({20, 0, 0}, {20, 0, 30}, -5.0f);
    Car* car = MakeCar({0, 0, -20});
    auto* crate = GetScene().CreateGameObject("Crate")->AddComponent<skid::BoxCollider>();
    Frames(1);
    EXPECT_FALSE(stopped.TryLaunch(ColliderOf(*car)));
    EXPECT_FALSE(backwards.TryLaunch(ColliderOf(*car)));
    EXPECT_FALSE(car->IsJumping());
    EXPECT_FALSE(stopped.TryLaunch(*crate));
}

TEST_F(JumpSceneTest, ACarDrivingIntoTheTriggerIsFlownAndLandsOnTheFarSide) {
    StraightTrack(400.0f);
    MakeJump({0, 0, 100}, {0, 0, 140}, 25.0f);
    Car* car = MakeCar({0, 0, 80});
    Frames(1);
    car->StartDriving();
    // Latched inside the loop, because the flight ends at z = 140 and the loop runs on towards
    // 150, by which time the car is driving again.
    bool flew = false;
    for (int frame = 0; frame < 300 && car->GetTransform().GetPosition().z < 150.0f; ++frame) {
        Frames(1);
        flew = flew || car->IsJumping();
    }
    EXPECT_TRUE(flew);
    EXPECT_FALSE(car->IsJumping());
    EXPECT_GE(car->GetTransform().GetPosition().z, 150.0f);
}

TEST_F(JumpSceneTest, AJumpTakenAwayMidFlightHandsItsCarsBack) {
    Jump& jump = MakeJump({0, 0, 0}, {0, 0, 30}, 15.0f);
    Car* car = MakeCar({0, 0, -20});
    Frames(1);
    ASSERT_TRUE(jump.TryLaunch(ColliderOf(*car)));
    // Only 0.2 s into a 2 s flight, so a normal landing cannot be what ends it.
    Frames(10);
    GetScene().Destroy(&jump.GetGameObject());
    Frames(1);
    EXPECT_EQ(car->State(), Car::CarState::DRIVING);
}

}  // namespace
}  // namespace QNGameplay::testing
