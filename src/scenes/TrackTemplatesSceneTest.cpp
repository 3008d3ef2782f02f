#include "scenes/TrackTemplates.h"

#include "cars/Car.h"
#include "core/services/RecordingServices.h"
#include "hazards/Jump.h"
#include "hazards/TrackHazardBuilder.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "support/RaceSceneFixture.h"
#include "support/RecordingHaptics.h"
#include "track/TrackSplineCreator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace QNScenes {
namespace {

using QNGameplay::Car;

// The race scene on the first catalogue track (straight along x = 0 before its start line, 25 m
// wide) with its walls up, as from a game start.
class TrackTemplatesSceneTest : public ::testing::Test {
protected:
    static constexpr double FRAME = 0.02;

    TrackTemplatesSceneTest() {
        EXPECT_TRUE(m_race.Load());
        m_race.StartGame();
        m_race.Frames(1);
        m_car = m_race.controller->GetCar();
    }

    // The player's car touching a wall gives a medium pulse.
    size_t WallTouches() const {
        return static_cast<size_t>(
            std::count_if(m_haptics.Pulses().begin(), m_haptics.Pulses().end(),
                          [](const auto& pulse) { return pulse.type == QNCore::HapticType::MEDIUM; }));
    }

    QNCore::RecordingHaptics m_haptics;
    testing::RaceSceneFixture m_race{{.frameSeconds = FRAME, .haptics = &m_haptics}};
    skid::Engine& m_engine = m_race.engine;
    Car* m_car = nullptr;
};

TEST_F(TrackTemplatesSceneTest, AJumpFliesACarOverAWallAndTheWallsStopItAgainOnceItLands) {
    QNGameplay::TrackSplineCreator* track = QNGameplay::TrackSplineCreator::Instance();
    ASSERT_EQ(track->GetSpawnedWalls().size(), 2u);
    // From beyond the right-hand wall (x = 12.5) to the centre line, heading for the left-hand wall.
    skid::GameObject* object = QNGameplay::TrackHazardBuilder::Instance()->PlaceJump(
        {{20.0f, 0.0f, -200.0f}, {0.0f, 0.0f, -185.0f}});
    ASSERT_NE(object, nullptr);
    m_engine.RunFrames(1, FRAME);
    QNGameplay::Jump& jump = *object->GetComponent<QNGameplay::Jump>();
    m_car->GetTransform().SetPosition({22.4f, 0.0f, -201.8f});  // 3 m short of it, on its line
    ASSERT_TRUE(jump.TryLaunch(*m_car->GetComponent<skid::BoxCollider>()));

    float highest = 0.0f;
    for (int frame = 0; frame < 200 && m_car->IsJumping(); ++frame) {
        m_engine.RunFrames(1, FRAME);
        highest = std::max(highest, m_car->GetTransform().GetPosition().y);
    }
    ASSERT_FALSE(m_car->IsJumping());
    EXPECT_GT(highest, 3.0f) << "it flew";
    EXPECT_NEAR(m_car->GetTransform().GetPosition().x, 0.0f, 0.01f) << "over the right-hand wall";
    EXPECT_EQ(WallTouches(), 0u) << "without touching it";
    EXPECT_NEAR(glm::length(m_car->GetRigidbody()->GetVelocity()), 40.0f, 0.5f);

    float leftmost = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        m_engine.RunFrames(1, FRAME);
        leftmost = std::min(leftmost, m_car->GetTransform().GetPosition().x);
    }
    EXPECT_GT(leftmost, -12.5f - 1.5f) << "the left-hand wall held it";
    EXPECT_GE(WallTouches(), 1u);
    EXPECT_NE(m_car->State(), Car::CarState::FALLING);
}

}  // namespace
}  // namespace QNScenes
