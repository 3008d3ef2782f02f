/*
 * Runs the race scene headlessly through scripted frames and checks it by its outcomes: where the
 * car stands, which model it shows, how it finishes and how it comes back from a fall. The fixture
 * loads the scene once per test and takes the car, camera and spline from the race controller.
 * Input goes in as pointer steps with frames between them, and results are read back from the
 * car's state, the spline and counted gameplay events. The tests run a few frames before they read
 * the track or the car's place, because the track is loaded only when the track manager starts.
 */
#include "scenes/RaceScene.h"

#include "camera/CameraController.h"
#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/Tags.h"
#include "hazards/ObstacleManager.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "progression/CarUnlockManager.h"
#include "race/GameController.h"
#include "scenes/CarModels.h"
#include "scenes/OpponentTemplates.h"
#include "support/ProgressionTestScene.h"
#include "support/RaceSceneFixture.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace QNScenes {
namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;

// The race scene on the first catalogue track, driven by a scripted thumb.
class RaceSceneTest : public ::testing::Test {
protected:
    // Frame counts in the tests stand for time at this step: 60 frames are 1 s, 90 are 1.5 s.
    static constexpr double FRAME = 1.0 / 60.0;
    static constexpr glm::vec2 TOUCH{270.0f, 480.0f};
    // Same units as TOUCH. From x 270 and y 480 a drag of 200 stays on positive coordinates in any
    // direction.
    static constexpr float FULL_DRAG = 200.0f;

    // Two cars in play, so the player can change car.
    class TwoCars final : public QNCore::IGameSettingsService {
    public:
        // Hands out the same document on each call, so its callers share one set of settings.
        std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return m_document; }
        std::shared_ptr<QNSettings::GameSettings> m_document = QNGameplay::testing::SettingsFromJson(
            R"({"carSettings": {"carUnlocks": [{"clientID": "car_01", "order": 0},
                                               {"clientID": "car_03", "order": 1}]}})");
    };

    // A constructor can't use gtest's fatal assertions, so a failed load is only recorded here.
    // Only these four members of m_objects are filled; the other pointers, such as flick and
    // opponents, stay null and must not be used in a test.
    RaceSceneTest() {
        EXPECT_TRUE(m_race.Load());
        m_objects.controller = m_race.controller;
        m_objects.car = m_objects.controller->GetCar();
        m_objects.camera = m_objects.controller->GetCameraController();
        m_objects.spline = m_objects.controller->GetTrackSpline();
    }

    void Frames(int count) { m_race.Frames(count); }
    Car& PlayerCar() const { return *m_objects.car; }
    const QNGameplay::TrackData& Track() const { return *QNGameplay::TrackManager::Instance()->GetCurrent(); }
    // Metres from the car to the nearest point of the race spline, on the ground plane.
    float OffCentre() const {
        const glm::vec3 position = PlayerCar().GetTransform().GetPosition();
        glm::vec3 nearest = m_objects.spline->GetPoint(m_objects.spline->GetNearestTf(position));
        return glm::length(glm::vec2(position.x - nearest.x, position.z - nearest.z));
    }

    // A full drag whose release sends the car towards `target`, as a player aims it through the
    // camera: the car heads away from the drag.
    void FlickTowards(const glm::vec3& target) {
        const glm::vec3 position = PlayerCar().GetTransform().GetPosition();
        const float heading = skid::Rotation::Yaw(target - position);
        const float cameraYaw = m_objects.camera->GetTransform().GetEulerAngles().y;
        // Turns the wanted heading into a screen direction relative to the camera, in radians. For
        // a target straight along the camera's yaw the angle is -90 degrees and the drag is (0,
        // -200); for one 90 degrees of yaw further it is 0 and the drag is (-200, 0).
        const float angle = (heading - cameraYaw - 90.0f) * skid::Mathf::DEG2RAD;
        const glm::vec2 drag = FULL_DRAG * glm::vec2(-std::cos(angle), std::sin(angle));
        skid::ScriptedPointer& pointer = m_engine.GetScriptedPointer();
        // Frames run between press, move and release so the controls can see each step by itself.
        // A whole flick takes 4 frames.
        pointer.Press(TOUCH);
        Frames(1);
        pointer.MoveTo(TOUCH + drag);
        Frames(2);
        pointer.Release();
        Frames(1);
    }

    // The name of the one model under the car's geometry parent.
    std::string Model() const {
        const skid::Transform* geometry = PlayerCar().GetTransform().Find("Geometry");
        // Anything but one child gives text such as "(2 models)", so a model left behind after a
        // change of car fails the comparison and the message says why.
        if (!geometry || geometry->ChildCount() != 1)
            return "(" + std::to_string(geometry ? geometry->ChildCount() : 0) + " models)";
        return geometry->GetChild(0)->GetGameObject().GetName();
    }

    // The order of these members matters: m_race is given a pointer to m_settings, and m_engine
    // refers into m_race. Members are destroyed in reverse, so the settings outlive the race that
    // reads them.
    TwoCars m_settings;
    testing::RaceSceneFixture m_race{{.frameSeconds = FRAME, .settings = &m_settings}};
    skid::Engine& m_engine = m_race.engine;
    RaceObjects m_objects;
};

TEST_F(RaceSceneTest, ThePlayersCarIsPlacedAtTheStartOfTheFirstTrack) {
    Frames(3);
    ASSERT_EQ(Track().clientID, "track_01");
    ASSERT_TRUE(m_objects.spline->IsInitialized());
    const glm::vec3 start = m_objects.spline->GetPoint(Track().startTF);
    const glm::vec3 position = PlayerCar().GetTransform().GetPosition();
    EXPECT_NEAR(position.x, start.x, 0.05f);
    EXPECT_NEAR(position.z, start.z, 0.05f);
    EXPECT_NEAR(position.y, start.y, 0.5f);
    // DeltaAngle compares across the wrap: 359.8 and 0.1 degrees are 0.3 apart, not 359.7.
    EXPECT_NEAR(skid::Mathf::DeltaAngle(PlayerCar().GetTransform().GetEulerAngles().y,
                                        skid::Rotation::Yaw(m_objects.spline->GetTangent(Track().startTF))),
                0.0f, 0.5f);
    EXPECT_EQ(PlayerCar().State(), Car::CarState::WAITING_FOR_START);
    EXPECT_EQ(PlayerCar().GetGameObject().GetTag(), QNGameplay::Tags::PLAYER);
    const skid::GameObject* startBarrier = m_engine.GetScene().Find("StartLineBarrier");
    const skid::GameObject* endBarrier = m_engine.GetScene().Find("EndBarrier");
    ASSERT_TRUE(startBarrier && endBarrier);
    // The barriers stand at the spline's two ends, 0 and 1, while the car starts at the track's
    // own startTF.
    EXPECT_LT(glm::distance(startBarrier->GetTransform().GetPosition(), m_objects.spline->GetPoint(0.0f)),
              1e-3f);
    EXPECT_LT(glm::distance(endBarrier->GetTransform().GetPosition(), m_objects.spline->GetPoint(1.0f)),
              1e-3f);

    EXPECT_EQ(Model(), CAR_01) << "the car the player drives";
    QNGameplay::CarUnlockManager::Instance()->UnlockCarWithClientID(CAR_03);
    Frames(1);
    EXPECT_EQ(Model(), CAR_03) << "a newly equipped car shows at once";

    Frames(60);
    EXPECT_TRUE(PlayerCar().IsGrounded());
    EXPECT_NEAR(PlayerCar().GetRigidbody()->GetVelocity().y, 0.0f, 0.05f) << "it rests on the road";
    // Race positions count from 0, so 0 is first place.
    EXPECT_EQ(m_objects.controller->GetCurrentPosition(), 0) << "the only car leads";
}

// A ram between the player and an opponent is a fair fight: both cars have the one body.
TEST_F(RaceSceneTest, ThePlayersCarAndAnOpponentHaveTheSameBody) {
    skid::GameObject* opponent = m_engine.GetScene().Instantiate(OpponentTemplates::AI_CAR);
    ASSERT_NE(opponent, nullptr);
    const skid::Rigidbody& player = *PlayerCar().GetRigidbody();
    const skid::Rigidbody& other = *opponent->GetComponent<skid::Rigidbody>();
    // Exact equality, even for floats: cars set up from the same constants match to the bit, so a
    // value changed for one car alone fails here.
    EXPECT_EQ(player.GetMass(), other.GetMass());
    EXPECT_EQ(player.GetDrag(), other.GetDrag());
    EXPECT_EQ(player.GetAngularDrag(), other.GetAngularDrag());
    const auto* playerBox = PlayerCar().GetComponent<skid::BoxCollider>();
    const auto* otherBox = opponent->GetComponentInChildren<skid::BoxCollider>();
    ASSERT_TRUE(playerBox && otherBox);
    EXPECT_EQ(playerBox->GetSize(), otherBox->GetSize());
    EXPECT_EQ(playerBox->GetCenter(), otherBox->GetCenter());
    EXPECT_EQ(playerBox->GetFriction(), otherBox->GetFriction());
}

TEST_F(RaceSceneTest, FlicksAlongTheTrackKeepTheCarOnItToTheFinish) {
    Frames(3);
    GameplayEvents::SendGameStartedEvent();
    int ready = 0;
    skid::Connection onReady = GameplayEvents::CameraReady.Subscribe([&] { ++ready; });
    // The move takes 1 / 0.8 = 1.25 s, about 75 frames, so 90 leave a margin.
    Frames(90);  // the camera's start move
    ASSERT_EQ(ready, 1);
    const skid::GameObject* finishingLine = QNGameplay::ObstacleManager::Instance()->GetFinishingLine();
    ASSERT_NE(finishingLine, nullptr) << "the game start puts up the finishing line";
    EXPECT_LT(glm::distance(finishingLine->GetTransform().GetPosition(),
                            m_objects.spline->GetPoint(Track().finishTF)),
              1.0f);
    m_objects.controller->RaceStarted();
    EXPECT_EQ(PlayerCar().State(), Car::CarState::WAITING_FOR_INPUT);

    float worstOffCentre = 0.0f;
    int flicks = 0;
    const float halfWidth = Track().width / 2.0f;
    // The limit of 40 ends the loop for a car that never finishes; the state check after it then
    // fails. A round is at most 4 + 45 = 49 frames, so the longest run is about 33 s of game time.
    while (PlayerCar().State() != Car::CarState::FINISHED && flicks < 40) {
        // The target is worked out anew from the car's present place, so each flick corrects the
        // drift of the last.
        FlickTowards(PlayerCar().SplinePointOffsetFromCar(0.06f));
        ++flicks;
        for (int frame = 0; frame < 45 && PlayerCar().State() != Car::CarState::FINISHED; ++frame) {
            Frames(1);
            worstOffCentre = std::max(worstOffCentre, OffCentre());
            ASSERT_NE(PlayerCar().State(), Car::CarState::FALLING) << "flick " << flicks;
        }
    }
    EXPECT_EQ(PlayerCar().State(), Car::CarState::FINISHED);
    EXPECT_GE(flicks, 3);
    EXPECT_LT(worstOffCentre, halfWidth) << "stayed on the road";
    EXPECT_EQ(PlayerCar().GetFinishingPosition(), 0);
    EXPECT_EQ(m_objects.controller->NumberOfCarsFinished(), 1);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f);
    Frames(5);
    EXPECT_EQ(m_objects.controller->GetPlayerPositionInRace(), 0);
    EXPECT_FLOAT_EQ(PlayerCar().GetPercentThroughRace(), 1.0f);
}

TEST_F(RaceSceneTest, AfterFallingOffTheCarExplodesAndTheRaceStartsAgainFromTheStartLine) {
    Frames(3);
    // Taken once the car has been placed, as the reference for its return.
    const glm::vec3 start = PlayerCar().GetTransform().GetPosition();
    int restarts = 0, gameStarts = 0, cameraReady = 0;
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++gameStarts; });
    skid::Connection onReady = GameplayEvents::CameraReady.Subscribe([&] { ++cameraReady; });
    PlayerCar().GetTransform().SetPosition({200.0f, 5.0f, 100.0f});  // well off the road
    // Stops as soon as the fall is noticed, so the timing below counts from there; gives up after
    // 3 s.
    for (int frame = 0; frame < 180 && PlayerCar().State() != Car::CarState::FALLING; ++frame) Frames(1);
    ASSERT_EQ(PlayerCar().State(), Car::CarState::FALLING);
    Frames(150);  // an explosion after 1 s, the reset 1 s later
    EXPECT_EQ(restarts, 1);
    Frames(3);
    // This test sends no game start itself, so the one counted comes from the restart.
    EXPECT_EQ(gameStarts, 1) << "the race starts again once the car is back on the start line";
    EXPECT_EQ(PlayerCar().State(), Car::CarState::WAITING_FOR_START);
    EXPECT_LT(glm::distance(PlayerCar().GetTransform().GetPosition(), start), 0.5f);
    // Back to exactly the constraints the car was built with.
    EXPECT_EQ(PlayerCar().GetRigidbody()->GetConstraints(), uint32_t{skid::FREEZE_ROTATION});
    Frames(60);
    EXPECT_LT(glm::distance(PlayerCar().GetTransform().GetPosition(), start), 0.5f)
        << "it stays on the start line";
    Frames(60);
    // The reset comes about 120 frames into the 150, which leaves some 150 frames up to here for a
    // camera move of about 75.
    EXPECT_EQ(cameraReady, 1) << "the camera's start move makes the controls live again";
    EXPECT_EQ(m_objects.camera->GetState(), QNGameplay::CameraController::CameraState::RACE);
}

}  // namespace
}  // namespace QNScenes
