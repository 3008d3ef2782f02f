/*
 * Runs cars through a simulated scene and checks what comes of it: speed, standings, falls, the
 * finish, haptics and skid marks. A test lays its track or ground before it makes its cars, steps
 * the scene with Frames, then reads the result from the car, its body or a shared manager. A frame
 * is 0.02 s, so 50 frames make one second, and a deadline is tested by stopping just before it and
 * again just after. MakeCar gives the player's car, or an opponent when its second argument is
 * true.
 */
#include "cars/Car.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"

#include "cars/RankedPlayer.h"
#include "gameplay/Tags.h"
#include "gameplay/UpgradeNames.h"
#include "platform/math/Mathf.h"
#include "progression/UpgradeManager.h"
#include "settings/UpgradeSettings.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

using State = Car::CarState;

class CarSceneTest : public testing::RaceTestScene {
protected:
    static glm::vec3 Horizontal(const glm::vec3& v) { return {v.x, 0.0f, v.z}; }
    // Each comparison adds 0 or 1. The count covers whatever has been recorded so far, no matter
    // which car caused it, so a test expecting zero must account for each car in its scene.
    int HeavyPulses() const {
        int count = 0;
        for (const auto& pulse : m_haptics.Pulses()) count += pulse.type == QNCore::HapticType::HEAVY;
        return count;
    }
};

TEST_F(CarSceneTest, DrivesUpToTopSpeedOnTheGroundAndNotAtAllInTheAir) {
    StraightTrack();
    Car* grounded = MakeCar({0.0f, 0.5f, 20.0f});
    // High enough to be still falling when the check comes 55 frames later.
    Car* airborne = MakeCar({8.0f, 30.0f, 20.0f}, true);
    Frames(5);  // settle
    grounded->StartDriving();
    airborne->StartDriving();
    // A known forward speed to compare with: a driving force would raise it, while gravity only
    // changes y.
    airborne->GetRigidbody()->SetVelocity({0.0f, 0.0f, 5.0f});

    Frames(50);
    EXPECT_TRUE(grounded->IsGrounded());
    EXPECT_FALSE(airborne->IsGrounded());
    const float oneSecond = grounded->GetRigidbody()->GetVelocity().z;
    EXPECT_GT(oneSecond, 10.0f) << "the force pushes it forward";
    EXPECT_NEAR(Horizontal(airborne->GetRigidbody()->GetVelocity()).z, 5.0f, 1e-3f) << "no force in the air";

    // Eight more seconds, time enough to reach the top speed. The margin of 1 below allows for the
    // last push carrying the car slightly past the limit.
    Frames(400);
    const float cruising = grounded->GetRigidbody()->GetVelocity().z;
    EXPECT_GT(cruising, oneSecond);
    EXPECT_LT(cruising, TUNING.topSpeed + 1.0f) << "the push stops at the top speed";
    EXPECT_NEAR(grounded->GetRigidbody()->GetVelocity().x, 0.0f, 1e-3f);
}

TEST_F(CarSceneTest, ThePlayersCarNeverClimbsFromItsOwnMotionButStillFalls) {
    StraightTrack();
    Car* car = MakeCar({0.0f, 0.5f, 20.0f});
    Frames(5);
    car->StartDriving();
    // Gives the car an upward speed of 8, which a single frame must take away.
    car->GetRigidbody()->SetVelocity({0.0f, 8.0f, 10.0f});
    Frames(1);
    EXPECT_LE(car->GetRigidbody()->GetVelocity().y, 0.0f);

    // The counterpart of the check above: simply zeroing the vertical speed would pass that one
    // but fail here, where 0.4 s of falling must show as a downward speed.
    car->GetTransform().SetPosition({0.0f, 20.0f, 60.0f});
    Frames(20);
    EXPECT_LT(car->GetRigidbody()->GetVelocity().y, -2.0f) << "gravity still pulls it down";
}

TEST_F(CarSceneTest, StandingsPointsTrackTheSplineThenTheFinishingOrder) {
    // The last two arguments are the start and finish as fractions of the spline, so the cars at
    // 0.95 and 0.93 already stand past the line. Racing points are thousandths of the whole
    // spline, cut to an integer: 0.4567 gives 456. Measured from the start at 0.05 it would be
    // about 478 instead.
    skid::Spline* spline = StraightTrack(400.0f, 25.0f, 0.05f, 0.9f);
    Car* racing = MakeCar(spline->GetPoint(0.4567f) + glm::vec3(0.0f, 0.5f, 0.0f), true);
    Car* first = MakeCar(spline->GetPoint(0.95f) + glm::vec3(-5.0f, 0.5f, 0.0f), true);
    Car* second = MakeCar(spline->GetPoint(0.93f) + glm::vec3(5.0f, 0.5f, 0.0f), true);
    Frames(1);
    EXPECT_EQ(racing->GetRankedPlayer()->Points(), 456);

    // Both cars finish as soon as they are driving, so starting them a frame apart is what fixes
    // their order. Finishers count down from the largest int, 2147483647 for position 0 and
    // 2147483646 for position 1, far above what a car still racing can have.
    first->StartDriving();
    Frames(1);
    second->StartDriving();
    Frames(1);
    EXPECT_EQ(first->State(), State::FINISHED);
    EXPECT_EQ(first->GetFinishingPosition(), 0);
    EXPECT_EQ(second->GetFinishingPosition(), 1);
    EXPECT_EQ(first->GetRankedPlayer()->Points(), 2147483647);
    EXPECT_EQ(second->GetRankedPlayer()->Points(), 2147483646);
    EXPECT_EQ(GameController::Instance()->NumberOfCarsFinished(), 2);
    // One more frame, so that the list is read after the finishing points have been taken into the
    // order.
    Frames(1);
    ASSERT_EQ(Ranking::RankedPlayers().size(), 3u);
    EXPECT_EQ(Ranking::RankedPlayers()[0], first->GetRankedPlayer());
    EXPECT_EQ(Ranking::RankedPlayers()[2], racing->GetRankedPlayer());
}

TEST_F(CarSceneTest, PlayerProgressRunsFromStartToFinishLine) {
    // Player progress is measured between the start at 0.1 and the finish at 0.9, so the middle of
    // the track gives (0.5 - 0.1) / 0.8 = 0.5. The point at 0.02 lies before the start, where the
    // same sum would be -0.1, and is held at exactly 0.
    skid::Spline* spline = StraightTrack(400.0f, 25.0f, 0.1f, 0.9f);
    Car* car = MakeCar(spline->GetPoint(0.5f) + glm::vec3(0.0f, 0.5f, 0.0f));
    Frames(1);
    EXPECT_NEAR(car->GetPercentThroughRace(), 0.5f, 0.01f);
    car->GetTransform().SetPosition(spline->GetPoint(0.02f));
    Frames(1);
    EXPECT_EQ(car->GetPercentThroughRace(), 0.0f);
}

TEST_F(CarSceneTest, AnOpponentThatFallsOffIsGoneASecondLater) {
    GroundAt(0.0f);
    Car* opponent = MakeCar({0.0f, -5.0f, 0.0f}, true);
    // The reference turns false when the car is destroyed. The raw pointer must not be used after
    // that, so the later checks go through the handle.
    skid::ObjectRef<Car> handle(opponent);
    // The car starts 5 below the ground, so one frame is enough to count as falling. Its rotation
    // is then released and it can tumble.
    Frames(1);
    EXPECT_EQ(opponent->State(), State::FALLING);
    EXPECT_EQ(opponent->GetRigidbody()->GetConstraints(), uint32_t{skid::FREEZE_NONE});
    Frames(44);
    EXPECT_TRUE(handle) << "0.9 s";
    Frames(10);
    EXPECT_FALSE(handle) << "1.1 s";
    EXPECT_EQ(HeavyPulses(), 0) << "only the player's explosion pulses";
}

TEST_F(CarSceneTest, ThePlayerExplodesASecondAfterFallingAndTheRaceResetsASecondAfterThat) {
    // The explosion is created by template name. Naming its root lets the test find it in the
    // scene.
    m_engine.GetResources().RegisterTemplate("Boom", [](skid::GameObject& root) { root.SetName("Boom"); });
    GroundAt(0.0f);
    Car* car = MakeCar({0.0f, -5.0f, 0.0f});
    car->GetFall()->SetExplosionTemplate("Boom");
    int restarts = 0;
    // The connection is held in a local so that the subscription lasts for the whole test.
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
    // Frames add up from the fall: 45 is 0.9 s, 55 is 1.1 s, 95 is 1.9 s and 105 is 2.1 s. These
    // bracket the explosion at one second and the reset at two.
    Frames(45);
    EXPECT_EQ(HeavyPulses(), 0) << "0.9 s";
    EXPECT_EQ(GetScene().Find("Boom"), nullptr);
    Frames(10);
    EXPECT_EQ(HeavyPulses(), 1) << "1.1 s";
    EXPECT_NE(GetScene().Find("Boom"), nullptr);
    EXPECT_TRUE(car->GetGameObject().IsActiveSelf()) << "the player's car is kept";
    Frames(40);
    EXPECT_EQ(restarts, 0) << "1.9 s";
    Frames(10);
    EXPECT_EQ(restarts, 1) << "2.1 s";
    // Two further seconds, as long as the whole run from fall to reset, so a second reset would
    // show up.
    Frames(100);
    EXPECT_EQ(restarts, 1) << "one fall, one reset";
}

TEST_F(CarSceneTest, PlacedBackAtTheStartItKeepsNoFallSpeedAndIsHeldUprightAgain) {
    GroundAt(0.0f);
    Car* car = MakeCar({0.0f, -5.0f, 0.0f});
    // 0.2 s into the fall, well before the explosion at one second.
    Frames(10);
    ASSERT_EQ(car->State(), State::FALLING);
    // No frame runs between this call and the checks, so they see what the call itself leaves
    // behind: zero velocity, and the rotation lock that falling had removed.
    car->SetUpForStartLine();
    EXPECT_EQ(car->State(), State::WAITING_FOR_START);
    EXPECT_EQ(car->GetRigidbody()->GetVelocity(), glm::vec3(0.0f));
    EXPECT_EQ(car->GetRigidbody()->GetConstraints(), uint32_t{skid::FREEZE_ROTATION});
}

TEST_F(CarSceneTest, AfterTheFinishThePlayerSteersTowardsItsEndPointAtTheTurnRate) {
    StraightTrack();
    Car* car = MakeCar({0.0f, 0.5f, 100.0f});
    Frames(5);
    // From 350 to 10 the short way is 20 degrees up through 0. The end point is so far off that
    // moving the car to z = 380 shifts its bearing by only about 0.04 degrees, inside the final
    // tolerance of 0.1.
    car->SetDirection(350.0f);
    // A point at heading 10 degrees, far ahead.
    car->SetEndStateSteerPos(100000.0f * glm::vec3(std::sin(10.0f * skid::Mathf::DEG2RAD), 0.0f,
                                                   std::cos(10.0f * skid::Mathf::DEG2RAD)));
    car->StartDriving();
    car->GetRigidbody()->SetVelocity({0.0f, 0.0f, 20.0f});
    Frames(1);
    ASSERT_EQ(car->State(), State::DRIVING);
    // Past the finish line: the state changes this frame, the steering starts the next.
    car->GetTransform().SetPosition({0.0f, 0.5f, 380.0f});
    Frames(2);
    ASSERT_EQ(car->State(), State::FINISHED);
    // Measured between two readings, because the car may already have turned 2.8 degrees in one
    // frame, to about 352.8. Five more frames bring it to about 6.8, still over 3 degrees from the
    // target, so the final snap does not disturb the measured rate.
    const float before = car->GetTransform().GetLocalEulerAngles().y;
    Frames(5);  // 0.1 s: 14 degrees
    const float after = car->GetTransform().GetLocalEulerAngles().y;
    EXPECT_NEAR(skid::Mathf::DeltaAngle(before, after), 14.0f, 0.5f) << before << " -> " << after;
    Frames(50);
    EXPECT_NEAR(skid::Mathf::DeltaAngle(car->GetTransform().GetLocalEulerAngles().y, 10.0f), 0.0f, 0.1f);
}

TEST_F(CarSceneTest, TouchingAWallOrThePlayerPulsesTheHaptics) {
    StraightTrack();
    skid::GameObject* wall = GetScene().CreateGameObject("Wall");
    wall->SetTag(Tags::WALL);
    // The wall is 1 thick, so its near face is at z = 39.5. At 15 per second the car covers 12
    // units in 40 frames, more than the 9.5 between them.
    wall->GetTransform().SetPosition({0.0f, 1.0f, 40.0f});
    wall->AddComponent<skid::BoxCollider>()->SetSize({20.0f, 2.0f, 1.0f});
    Car* car = MakeCar({0.0f, 0.5f, 30.0f});
    Frames(2);
    car->GetRigidbody()->SetVelocity({0.0f, 0.0f, 15.0f});
    Frames(40);
    ASSERT_FALSE(m_haptics.Pulses().empty());
    EXPECT_EQ(m_haptics.Pulses()[0].type, QNCore::HapticType::MEDIUM);

    // Drops the wall's pulses, so that whatever is recorded from here on comes from the second
    // collision. The player stands still and the opponent closes the 8 units between them.
    m_haptics.Clear();
    Car* opponent = MakeCar({8.0f, 0.5f, 10.0f}, true);
    opponent->GetRigidbody()->SetVelocity({-15.0f, 0.0f, 0.0f});
    car->GetTransform().SetPosition({0.0f, 0.5f, 10.0f});
    car->GetRigidbody()->SetVelocity(glm::vec3(0.0f));
    Frames(40);
    EXPECT_FALSE(m_haptics.Pulses().empty()) << "an opponent touching the player";
}

TEST_F(CarSceneTest, SkidMarksStartOnLandingAndAreLeftBehindOnTakingOff) {
    m_engine.GetResources().RegisterTemplate("Skid", [](skid::GameObject& root) { root.SetName("Skid"); });
    StraightTrack();
    Car* car = MakeCar({0.0f, 6.0f, 50.0f});
    // The container is a child of the car, so a mark under it travels with the car until it is
    // detached.
    skid::GameObject* container = GetScene().CreateGameObject("Skids", &car->GetTransform());
    car->GetVisuals()->SetSkidMarks({container}, "Skid");
    car->StartDriving();
    Frames(2);
    ASSERT_FALSE(car->IsGrounded());
    EXPECT_EQ(container->GetTransform().ChildCount(), 0u);
    Frames(60);
    ASSERT_TRUE(car->IsGrounded());
    ASSERT_EQ(container->GetTransform().ChildCount(), 1u) << "a mark begins on landing";

    // Lifting the car into the air counts as taking off. The container must be empty while the
    // mark can still be found, which shows it was detached and not destroyed.
    car->GetTransform().SetPosition({0.0f, 10.0f, 80.0f});
    Frames(2);
    EXPECT_FALSE(car->IsGrounded());
    EXPECT_EQ(container->GetTransform().ChildCount(), 0u);
    EXPECT_NE(GetScene().Find("Skid"), nullptr) << "left behind in the world";
}

TEST_F(CarSceneTest, ThePlayersTopSpeedIsTheSpeedUpgradesValueOnceItIsKept) {
    StraightTrack();
    Car* player = MakeCar({0.0f, 0.5f, 40.0f});
    Car* opponent = MakeCar({8.0f, 0.5f, 40.0f}, true);
    player->StartDriving();
    EXPECT_FLOAT_EQ(player->GetTopSpeed(), TUNING.topSpeed) << "no upgrade kept: the designer's value";

    QNSettings::UpgradeSettings speed;
    speed.value = std::make_shared<QNSettings::UpgradeSettings::Value>();
    speed.value->initialValue = 25.0f;
    UpgradeManager::Instance()->Register(UpgradeNames::UPGRADE_SPEED, &speed, 0);
    // The upgrade is read when driving starts, so the player has to start again after the
    // registration to pick up 25.
    player->StartDriving();
    opponent->StartDriving();
    EXPECT_FLOAT_EQ(player->GetTopSpeed(), 25.0f);
    EXPECT_FLOAT_EQ(opponent->GetTopSpeed(), TUNING.topSpeed) << "opponents keep their own";
    // The bounds of 26 and 30 keep the two cars apart: the new limit holds the player back in
    // motion, not just in the getter, and leaves the opponent alone.
    Frames(400);
    EXPECT_LT(player->GetRigidbody()->GetVelocity().z, 26.0f);
    EXPECT_GT(opponent->GetRigidbody()->GetVelocity().z, 30.0f);
}

TEST_F(CarSceneTest, EveryBoostOfThePlayerIsCappedAtTheSpeedUpgradesValueTheFirstOfARaceToo) {
    StraightTrack();
    Car* player = MakeCar({0.0f, 0.5f, 40.0f});
    Car* opponent = MakeCar({8.0f, 0.5f, 40.0f}, true);
    QNSettings::UpgradeSettings speed;
    speed.value = std::make_shared<QNSettings::UpgradeSettings::Value>();
    speed.value->initialValue = 60.0f;
    speed.value->increaseValue = 10.0f;
    UpgradeManager::Instance()->Register(UpgradeNames::UPGRADE_SPEED, &speed, 0);
    // Asks for 200, more than any cap used here, so the resulting speed is the cap itself.
    // StartDriving is never called, so the cap has to be up to date without it.
    const auto boostFromTheLine = [](Car& car) {
        car.SetUpForStartLine();
        car.Boost(200.0f);
        return glm::length(car.GetRigidbody()->GetVelocity());
    };
    EXPECT_FLOAT_EQ(boostFromTheLine(*player), 60.0f) << "the first flick, before the car drives";
    // One upgrade adds the increase to the initial value: 60 + 10 = 70.
    UpgradeManager::Instance()->Upgrade(UpgradeNames::UPGRADE_SPEED, false);
    EXPECT_FLOAT_EQ(boostFromTheLine(*player), 70.0f) << "the next race, after a purchase";
    EXPECT_FLOAT_EQ(boostFromTheLine(*opponent), TUNING.topSpeed) << "an opponent's own top speed";
}

}  // namespace
}  // namespace QNGameplay
