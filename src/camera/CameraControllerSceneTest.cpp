/*
 * Runs a camera rig, a car and a spline track through real frames and checks the rig's poses,
 * damping, yaw and focus by its getters. Each test lays the track, then puts a car on it, then
 * calls MakeRig, which ties the rig to that car. Frames moves the scene on, and the checks depend
 * on how much time has passed, so frame counts and rig speeds belong together. A subscription in
 * the fixture counts CameraReady events, which show that a start move has ended.
 */
#include "camera/CameraController.h"

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "support/RaceTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QNGameplay {
namespace {

// The race camera rig following a car on a track.
class CameraControllerTest : public testing::RaceTestScene {
protected:
    // The two poses differ in both distance (10 and 20) and pitch (0.3 and 0.6), so either value
    // tells which one the rig is in. The speed is progress per second: 1 makes the start move last
    // one second, 10 a tenth of that.
    CameraController* MakeRig(Car* car, float startRotationSpeed = 1.0f) {
        skid::GameObject* rig = GetScene().CreateGameObject("Rig");
        // The view is a child of the rig and exists before the controller is added, so it is there
        // whenever the controller looks for it.
        GetScene().CreateGameObject("View", &rig->GetTransform())->AddComponent<skid::Camera>();
        auto* camera = rig->AddComponent<CameraController>();
        CameraController::Rig pose;
        pose.defaultEulerAngles = {0.3f, 0.0f, 0.0f};
        pose.defaultDistance = 10.0f;
        pose.defaultEulerAnglesStart = {0.6f, 0.0f, 0.0f};
        pose.startDistance = 20.0f;
        pose.startRotationSpeed = startRotationSpeed;
        camera->SetRig(pose);
        camera->SetPlayer(&car->GetGameObject());
        GameController::Instance()->SetCameraController(camera);
        return camera;
    }
    // A straight track from the origin heading `degrees` (clockwise from +z).
    skid::Spline* TrackHeading(float degrees, float width = 25.0f) {
        TrackData track;
        track.width = width;
        const glm::vec3 direction{std::sin(degrees * skid::Mathf::DEG2RAD), 0.0f,
                                  std::cos(degrees * skid::Mathf::DEG2RAD)};
        // Five points 100 m apart make a 400 m road. A heading of 0 runs along +z and 90 along +x.
        for (int i = 0; i <= 4; ++i)
            track.controlPoints.push_back(direction * (100.0f * static_cast<float>(i)));
        return Track(track);
    }
    // Declared before the subscription so that it is set before the callback can run and outlives
    // the connection, as members are destroyed in reverse order.
    int m_ready = 0;
    skid::Connection m_onReady = GameplayEvents::CameraReady.Subscribe([this] { ++m_ready; });
};

// Goes round twice because a reset must leave the rig able to make the whole move again and report
// it again.
TEST_F(CameraControllerTest, EveryGameStartRunsTheFullStartMoveAndIsReadyOnce) {
    StraightTrack();
    Car* car = MakeCar({0.0f, 0.5f, 50.0f});
    CameraController* camera = MakeRig(car);
    Frames(5);
    EXPECT_EQ(camera->GetState(), CameraController::CameraState::FOLLOWING);
    for (int start = 0; start < 2; ++start) {
        m_ready = 0;
        GameplayEvents::SendGameStartedEvent();
        Frames(45);  // 0.9 s of a 1 s move
        EXPECT_EQ(m_ready, 0) << start;
        // 15 is halfway between the two distances. A linear move that is 0.9 done stands near 19.
        EXPECT_GT(camera->GetDefaultDistance(), 15.0f) << "on its way to the race pose";
        // Ten more frames make 1.1 s, just past the end of the move.
        Frames(10);
        EXPECT_EQ(m_ready, 1) << start;
        EXPECT_EQ(camera->GetState(), CameraController::CameraState::RACE);
        EXPECT_FLOAT_EQ(camera->GetDefaultDistance(), 20.0f);
        EXPECT_FLOAT_EQ(camera->GetDefaultEulerAngles().x, 0.6f);
        // Another 1.2 s is longer than a whole move, so a repeated event would show up here.
        Frames(60);
        EXPECT_EQ(m_ready, 1) << "once per start";
        GameController::Instance()->ResetRace();
        EXPECT_EQ(camera->GetState(), CameraController::CameraState::FOLLOWING);
        EXPECT_FLOAT_EQ(camera->GetDefaultDistance(), 10.0f) << "back in the start-line pose";
    }
}

// The lag lasts 0.8 s and recovers over its last 0.4 s. Damping stays at 0.1 until 0.4 s, is
// halfway back at 0.6 s (0.3) and is 0.5 again from 0.8 s on.
TEST_F(CameraControllerTest, BoostLagLoosensTheFollowAndRecoversOverItsLastPart) {
    StraightTrack();
    Car* car = MakeCar({0.0f, 0.5f, 50.0f});
    CameraController* camera = MakeRig(car);
    Frames(2);
    camera->LagCameraBriefly(0.8f);
    const struct {
        int frames;  // of 0.05 s, since the lag began
        float want;
    } cases[] = {{4, 0.1f}, {8, 0.1f}, {12, 0.3f}, {16, 0.5f}, {20, 0.5f}};
    int done = 0;
    for (auto c : cases) {
        // The table counts frames from the start of the lag, so only the difference from the
        // previous row is run, four frames each time.
        Frames(c.frames - done, 0.05);
        done = c.frames;
        EXPECT_NEAR(camera->GetDampingXZFactor(), c.want, 1e-4f) << c.frames * 0.05f << " s";
    }
    camera->LagCameraBriefly(0.8f);
    Frames(2, 0.05);
    // Clearing the lag 0.1 s in must restore the damping at once: no frame runs before the check.
    camera->ClearBoostLag();
    EXPECT_FLOAT_EQ(camera->GetDampingXZFactor(), 0.5f);
    // A lag of no length must leave the normal damping in place after a frame.
    camera->LagCameraBriefly(0.0f);
    Frames(1, 0.05);
    EXPECT_FLOAT_EQ(camera->GetDampingXZFactor(), 0.5f);
}

TEST_F(CameraControllerTest, TheRigTurnsWithTheTrackTheShortWayRound) {
    skid::Spline* spline = TrackHeading(170.0f);
    Car* car = MakeCar(spline->GetPoint(0.1f) + glm::vec3(0.0f, 0.5f, 0.0f));
    // At speed 10 the start move is over in a tenth of a second, which leaves nearly all of the
    // 300 frames for the yaw to settle.
    CameraController* camera = MakeRig(car, 10.0f);
    GameplayEvents::SendGameStartedEvent();
    Frames(300);
    ASSERT_EQ(camera->GetState(), CameraController::CameraState::RACE);
    EXPECT_NEAR(camera->GetRotationInterpolator().Value(), 170.0f * skid::Mathf::DEG2RAD, 0.02f);

    // The track now heads -170 degrees: 20 degrees further on through 180, not 340 back.
    const glm::vec3 direction{std::sin(-170.0f * skid::Mathf::DEG2RAD), 0.0f,
                              std::cos(-170.0f * skid::Mathf::DEG2RAD)};
    for (size_t i = 0; i < spline->ControlPointCount(); ++i)
        spline->GetControlPoint(i)->SetLocalPosition(direction * (100.0f * static_cast<float>(i)));
    // The spline is refreshed after its points move and before GetPoint is asked, so the car is
    // put on the new road.
    spline->Refresh();
    car->GetTransform().SetPosition(spline->GetPoint(0.1f) + glm::vec3(0.0f, 0.5f, 0.0f));
    // In radians, and well above the 3.3 or so that 190 degrees comes to, so the first sample
    // replaces it.
    float lowest = 10.0f;
    for (int frame = 0; frame < 150; ++frame) {
        Frames(1);
        // Sampled after every frame because a swing the long way round could end at the right
        // heading. The short way only climbs from 170 to 190, and the limit of 160 leaves room for
        // a small dip.
        lowest = std::min(lowest, camera->GetRotationInterpolator().Value());
    }
    EXPECT_GT(lowest, 160.0f * skid::Mathf::DEG2RAD) << "it never swung back through 0";
    // The interpolator's value runs on past 180, so the new heading reads 190 here and not -170.
    EXPECT_NEAR(camera->GetRotationInterpolator().Value(), 190.0f * skid::Mathf::DEG2RAD, 0.02f);
    // Compared as an angle difference, since the same heading can be given as 190 or -170.
    EXPECT_NEAR(skid::Mathf::DeltaAngle(camera->GetTransform().GetEulerAngles().y, 190.0f), 0.0f, 1.5f);
}

// A width of exactly 45 does not count as wide: the focus goes all the way to the road centre, x =
// 0. At 50 it stops halfway between the car at 4 and the centre, at 2.
TEST_F(CameraControllerTest, OnAWideTrackTheFocusStaysNearerTheCar) {
    const struct {
        float width;
        float wantX;  // of a car 4 m right of the road centre
    } cases[] = {{45.0f, 0.0f}, {50.0f, 2.0f}};
    for (auto c : cases) {
        skid::Spline* spline = StraightTrack(400.0f, c.width);
        Car* car = MakeCar(spline->GetPoint(0.5f) + glm::vec3(4.0f, 0.5f, 0.0f));
        CameraController* camera = MakeRig(car);
        Frames(1);
        // The road runs along +z, so the rig stands straight behind its focus with no sideways
        // offset.
        EXPECT_NEAR(camera->GetTransform().GetPosition().x, camera->GetFocusPoint().x, 1e-3f);
        EXPECT_NEAR(camera->FocusTarget().x, c.wantX, 0.05f) << c.width;
        // Car, rig and track all go before the next width, so that the next rig does not share the
        // scene with the old ones.
        GetScene().Destroy(&car->GetGameObject());
        GetScene().Destroy(&camera->GetGameObject());
        GetScene().Destroy(&spline->GetGameObject());
        Frames(1);
    }
}

TEST_F(CameraControllerTest, TheFollowWorksFromTheFirstFrameAndAFrozenFrameHasNoSpeed) {
    StraightTrack();
    Car* car = MakeCar({3.0f, 0.5f, 100.0f});
    CameraController* camera = MakeRig(car);
    camera->SetFocusPoint({3.0f, 0.5f, 100.0f});
    // Before any frame the car's place on the spline is unknown: the road at the start stands in.
    EXPECT_NEAR(camera->FocusTarget().z, 0.0f, 1e-3f);
    Frames(1);
    EXPECT_NEAR(camera->FocusTarget().z, 100.0f, 0.5f);
    // A frame of no length would turn a movement divided by time into NaN or infinity. The
    // velocity must be exactly zero and the rig's position still finite.
    skid::Time::SetTimeScale(0.0f);
    Frames(1);
    EXPECT_EQ(camera->GetFocusVelocity(), glm::vec3(0.0f));
    EXPECT_TRUE(std::isfinite(camera->GetTransform().GetPosition().x));
}

}  // namespace
}  // namespace QNGameplay
