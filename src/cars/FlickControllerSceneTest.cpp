/*
 * Drives the flick controls through a scripted pointer in a race scene and checks heading, speed,
 * arrow size, haptics, time scale and events; the last test sets the time scale directly. The
 * fixture builds the car, its arrow and the controller, subscribes its counters, lets the car
 * settle and then starts the race, since input is live only from CameraReady on. Drag leaves the
 * pointer held, so a test can look at the aiming state before Release launches the car. Expected
 * boosts are worked out from T, not from the tuned top speed.
 */
#include "cars/FlickController.h"

#include "cars/BoostArrow.h"
#include "cars/CarVisuals.h"
#include "platform/math/Mathf.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

constexpr float T = 90.0f;  // the reference top speed at level 0
constexpr glm::vec2 TOUCH{270.0f, 600.0f};

// The player's car on a straight track with the flick controls live, the race started.
class FlickControllerTest : public testing::RaceTestScene {
protected:
    FlickControllerTest() {
        StraightTrack();
        Car::Tuning tuning = TUNING;
        tuning.topSpeed = 1000.0f;  // so the boosts read uncapped
        m_car = MakeCar({0.0f, 0.5f, 40.0f}, false, tuning);
        skid::GameObject* arrow = GetScene().CreateGameObject("Arrow", &m_car->GetTransform());
        m_car->GetVisuals()->SetBoostArrow(arrow->AddComponent<BoostArrow>());
        m_flick = GetScene().CreateGameObject("Flick")->AddComponent<FlickController>();
        m_flick->SetCar(m_car);
        // Subscribed before the race events are sent, so the counters cover everything from the
        // start of the race.
        m_connections.push_back(GameplayEvents::PlayerFlicked.Subscribe([this] { ++m_flicked; }));
        m_connections.push_back(GameplayEvents::FirstInputOfThisRace.Subscribe([this] { ++m_firstInputs; }));
        Frames(10);  // settle on the road
        GameplayEvents::SendRaceStarted();
        GameplayEvents::SendCameraReady();
    }

    skid::ScriptedPointer& Pointer() { return m_engine.GetScriptedPointer(); }
    // Presses, drags by `drag` pixels and holds there for a frame; the release is up to the test.
    void Drag(const glm::vec2& drag) {
        // The press gets a frame of its own, so the touch-down point is taken before the pointer
        // moves and the drag is measured from TOUCH.
        Pointer().Press(TOUCH);
        Frames(1);
        Pointer().MoveTo(TOUCH + drag);
        Frames(1);
    }
    void Release() {
        Pointer().Release();
        Frames(1);
    }
    float Heading() const { return m_car->GetTransform().GetLocalEulerAngles().y; }
    float Speed() const { return glm::length(m_car->GetRigidbody()->GetVelocity()); }
    float Arrow() const { return m_car->GetBoostArrow()->GetSize(); }
    int HeavyPulses() const {
        int count = 0;
        for (const auto& pulse : m_haptics.Pulses()) count += pulse.type == QNCore::HapticType::HEAVY;
        return count;
    }

    Car* m_car = nullptr;
    FlickController* m_flick = nullptr;
    int m_flicked = 0;
    int m_firstInputs = 0;
    // Held as long as the counters, which the callbacks write through `this`.
    std::vector<skid::Connection> m_connections;
};

// Drags count from 100 to 200 px, so 140 px is a ratio of 0.4. That does not exceed the 0.5 a
// first flick needs, while 160 px (0.6) does. The later 120 px (0.2) boosts because the race
// already has its first flick.
TEST_F(FlickControllerTest, TheFirstFlickMustBeLongButLaterShortOnesStillBoost) {
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f) << "the race starts in slow motion";
    Drag({-140.0f, 0.0f});  // a drag to the left turns the car to the right
    // DeltaAngle compares across the 0/360 wrap, where a plain difference could be off by a full
    // turn.
    EXPECT_NEAR(skid::Mathf::DeltaAngle(Heading(), 90.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(Arrow(), skid::Mathf::Lerp(0.3f, 1.4f, 0.4f), 1e-4f);
    Release();
    EXPECT_LT(Speed(), 1.0f) << "140 px is too short for a first flick";
    EXPECT_EQ(m_flicked, 0);
    EXPECT_EQ(m_firstInputs, 0);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f);
    EXPECT_EQ(HeavyPulses(), 1) << "the release is still felt";
    EXPECT_FLOAT_EQ(Arrow(), 0.0f);
    EXPECT_EQ(m_car->State(), Car::CarState::WAITING_FOR_INPUT);

    Drag({0.0f, -160.0f});  // straight down the screen: along the camera's forward, +z
    Release();
    // 160 px is a ratio of 0.6, and 0.21 + 0.79 x 0.6 = 0.684 of the full boost, or 61.56.
    EXPECT_NEAR(Speed(), 0.684f * T, 0.01f);
    EXPECT_NEAR(m_car->GetRigidbody()->GetVelocity().z, 0.684f * T, 0.01f);
    EXPECT_EQ(m_flicked, 1);
    EXPECT_EQ(m_firstInputs, 1);
    EXPECT_EQ(m_car->State(), Car::CarState::DRIVING);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.02f);

    Drag({0.0f, -120.0f});
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f) << "slow motion while dragging";
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.005f);
    Release();
    // 120 px is a ratio of 0.2, which gives 0.368 x 90 = 33.12.
    EXPECT_NEAR(Speed(), skid::Mathf::Lerp(0.21f * T, T, 0.2f), 0.01f) << "short, but not the first";
    EXPECT_EQ(m_flicked, 2);
    EXPECT_EQ(m_firstInputs, 1) << "only the first flick of the race";
    EXPECT_EQ(m_flick->GetProperFlickCount(), 2);
}

TEST_F(FlickControllerTest, ALongDragIsCappedAtFullBoostAndFullArrow) {
    Drag({0.0f, -250.0f});
    EXPECT_FLOAT_EQ(Arrow(), 1.4f);
    EXPECT_FLOAT_EQ(m_flick->GetDragDistance(), 200.0f);
    Release();
    EXPECT_NEAR(Speed(), T, 0.01f);
}

TEST_F(FlickControllerTest, ADragSteersOnlyBeyondAHundredPixels) {
    m_car->SetDirection(30.0f);
    Drag({-100.0f, 0.0f});
    EXPECT_NEAR(Heading(), 30.0f, 1e-3f) << "100 px exactly";
    EXPECT_FLOAT_EQ(Arrow(), 0.3f) << "the arrow shows before the drag steers";
    // Half a pixel past the limit is a ratio of only 0.005: the heading turns fully at once, while
    // the arrow grows just from 0.3 to about 0.3055.
    Pointer().MoveTo(TOUCH + glm::vec2(-100.5f, 0.0f));
    Frames(1);
    EXPECT_NEAR(skid::Mathf::DeltaAngle(Heading(), 90.0f), 0.0f, 1e-3f) << "100.5 px";
    EXPECT_GT(Arrow(), 0.3f);
}

TEST_F(FlickControllerTest, InputIsLiveFromCameraReadyUntilTheRaceIsOver) {
    GameplayEvents::SendRaceOver(1);
    EXPECT_FALSE(m_flick->HasGameStarted());
    // A full-length drag, so only the ended race can be what keeps the car still.
    Drag({0.0f, -200.0f});
    Release();
    EXPECT_LT(Speed(), 1.0f);
    EXPECT_EQ(HeavyPulses(), 0);

    GameplayEvents::SendCameraReady();
    Drag({0.0f, -200.0f});
    Release();
    EXPECT_NEAR(Speed(), T, 0.01f);
    EXPECT_TRUE(m_flick->HasFlicked());
    GameplayEvents::SendRestartGameEvent();
    EXPECT_FALSE(m_flick->HasFlicked());
    EXPECT_FALSE(m_flick->HasGameStarted());
}

TEST_F(FlickControllerTest, NoTouchIsReadInTheAirAndAReleaseThereActsOnLanding) {
    GameplayEvents::SendPlayerFlickedEvent();  // driving
    // Back to zero, so the checks below count only what the pointer release causes.
    m_flicked = 0;
    Drag({0.0f, -200.0f});
    m_car->GetTransform().SetPosition({0.0f, 3.0f, 60.0f});
    Frames(2);
    ASSERT_FALSE(m_car->IsGrounded());
    // This sideways drag would turn the car to 90 degrees if it were read.
    Pointer().MoveTo(TOUCH + glm::vec2(-150.0f, 0.0f));
    Frames(1);
    EXPECT_NEAR(Heading(), 0.0f, 1e-3f) << "airborne: the drag is not read";
    Pointer().Release();
    Frames(1);
    EXPECT_EQ(m_flicked, 0) << "released in the air";
    for (int frame = 0; frame < 400 && !m_car->IsGrounded(); ++frame) Frames(1);
    ASSERT_TRUE(m_car->IsGrounded());
    Frames(1);
    EXPECT_EQ(m_flicked, 1) << "the release takes effect once the car is back on the ground";
    // Full speed along +z shows that the launch uses the 200 px drag read on the ground, not the
    // sideways one made in the air.
    EXPECT_NEAR(m_car->GetRigidbody()->GetVelocity().z, T, 0.5f);
}

TEST(FlickController, SetTimeScaleSetsTheScaleAndThePhysicsStepTogether) {
    skid::Engine engine;
    // The physics step is scale x 0.02 s, so 0.25 gives 0.005.
    FlickController::SetTimeScale(0.25f, true);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f);
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.005f);
    FlickController::SetTimeScale(1.0f, false);  // the tutorial never holds the time yet
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f);
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.02f);
}

}  // namespace
}  // namespace QNGameplay
