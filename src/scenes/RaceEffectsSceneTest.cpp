/*
 * Runs the race scene frame by frame and checks that each effect appears when its cause happens
 * and is gone when its time is up. The fixture loads and starts a race, then hands the tests the
 * controller and the player's car. The tests cause things directly, by sending a flick event,
 * setting a velocity or moving the car, and then step a counted number of frames. Those counts are
 * derived from the durations in the effects' designer values, so a change to a lifetime or a fade
 * can call for new counts here.
 */
#include "scenes/RaceEffects.h"

#include "cars/BoostTrail.h"
#include "cars/Car.h"
#include "cars/SkidMark.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/particles/ParticleViewportTarget.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"
#include "race/FinishConfetti.h"
#include "race/GameController.h"
#include "scenes/TrackTemplates.h"
#include "support/RaceSceneFixture.h"
#include "track/TrackManager.h"
#include "track/TrackSplineCreator.h"

#include <gtest/gtest.h>

#include <vector>

namespace QNScenes {
namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;

// The race scene on the first catalogue track, its race started and the player's car at the start
// line, at full speed (as after the first flick, which ends the slow motion).
class RaceEffectsSceneTest : public ::testing::Test {
protected:
    // With 60 frames to the second, a wait of N seconds is written as N x 60 frames throughout.
    static constexpr double FRAME = 1.0 / 60.0;

    RaceEffectsSceneTest() {
        // EXPECT and not ASSERT, because a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(m_race.Load());
        m_race.StartGame();
        Frames(90);
        m_controller = m_race.controller;
        m_controller->RaceStarted();
        m_car = m_controller->GetCar();
        // Comes after the start calls, so that whatever time scale they set is replaced and scaled
        // effect times match frame counts.
        skid::Time::SetTimeScaleAndStep(1.0f);
    }
    void Frames(int count) { m_race.Frames(count); }
    // The player drives: what a flick does to the car, without the drag.
    void Drive(const glm::vec3& velocity) {
        m_car->StartDriving();
        // Set after StartDriving, so this velocity is the one that holds whatever the change of
        // state does to it.
        m_car->GetRigidbody()->SetVelocity(velocity);
    }
    const skid::ParticleEmitter& Trail() const {
        return *m_car->GetTransform()
                    .Find("BoostTrail")
                    ->GetGameObject()
                    .GetComponent<skid::ParticleEmitter>();
    }
    // Finds marks carried by the wheels and marks already left on the road alike; a missing parent
    // tells the second kind.
    std::vector<QNGameplay::SkidMark*> Marks() {
        return m_engine.GetScene().FindObjectsOfType<QNGameplay::SkidMark>();
    }
    size_t StripTriangles() {
        size_t triangles = 0;
        // A mark that has drawn nothing yet may have no strip and then adds nothing to the sum.
        for (const auto* mark : Marks())
            if (auto strip = mark->GetStrip()) triangles += strip->TriangleCount();
        return triangles;
    }

    // Must stay declared before m_engine, which binds to a member of it; members are initialised
    // in the order of declaration.
    testing::RaceSceneFixture m_race{{.frameSeconds = FRAME}};
    skid::Engine& m_engine = m_race.engine;
    QNGameplay::GameController* m_controller = nullptr;
    Car* m_car = nullptr;
};

TEST_F(RaceEffectsSceneTest, EveryFlickPlaysTheBoostTrailAndNothingElseDoes) {
    Frames(30);
    EXPECT_EQ(Trail().EmittedTotal(), 0u) << "the start line and the race start show no trail";
    for (int flick = 1; flick <= 2; ++flick) {
        GameplayEvents::SendPlayerFlickedEvent();
        Frames(10);
        // Ten frames are 0.17 seconds, time for about 33 particles at 200 a second, and none is
        // old enough to have died; 5 is a loose lower bound.
        EXPECT_GT(Trail().AliveCount(), 5u) << "flick " << flick;
        EXPECT_EQ(m_car->GetTransform()
                      .Find("BoostTrail")
                      ->GetGameObject()
                      .GetComponent<QNGameplay::BoostTrail>()
                      ->FlicksShown(),
                  flick);
        // Makes 70 frames, or 1.17 seconds, since the flick, which is past the 0.88 seconds the
        // longest-lived particle can last.
        Frames(60);
        EXPECT_EQ(Trail().AliveCount(), 0u) << "the trail plays out after flick " << flick;
    }
}

TEST_F(RaceEffectsSceneTest, TheCarMarksTheRoadWhereItSlidesAndALeftMarkFadesAway) {
    // The start line gave each rear wheel a fresh mark.
    ASSERT_EQ(Marks().size(), 2u);
    const glm::vec3 forward = m_car->GetTransform().Forward();
    Drive(forward * 30.0f);
    Frames(20);
    EXPECT_EQ(StripTriangles(), 0u) << "running straight leaves no marks";

    // The sideways 12 metres per second is well over the look's minSlide of 3, whereas the
    // straight run before it had no sideways part.
    Drive(forward * 20.0f + m_car->GetTransform().Right() * 12.0f);
    Frames(10);
    const size_t slid = StripTriangles();
    EXPECT_GT(slid, 4u) << "a slide marks the road";
    for (const auto* mark : Marks()) {
        ASSERT_NE(mark->GetStrip(), nullptr);
        for (const glm::vec3& p : mark->GetStrip()->positions)
            EXPECT_LT(std::abs(p.y - m_car->GetTransform().GetPosition().y), 0.2f) << "on the road";
    }

    // Airborne, the car leaves its marks behind: they stay, fade, and go.
    m_car->GetTransform().SetPosition(m_car->GetTransform().GetPosition() + glm::vec3(0.0f, 6.0f, 0.0f));
    Frames(2);
    // ObjectRef and not a plain pointer, since these marks are destroyed during the test and Get
    // then gives null.
    std::vector<skid::ObjectRef<QNGameplay::SkidMark>> left;
    for (auto* mark : Marks())
        if (!mark->GetTransform().GetParent()) left.push_back(mark);
    ASSERT_EQ(left.size(), 2u);
    const float look = left[0]->GetLook().fadeAfter;
    // With fadeAfter at 4 seconds this is 270 frames, or 4.5 seconds: the fade has begun but is
    // about a quarter through its 2 seconds, so the mark still exists with a lower alpha.
    Frames(static_cast<int>(look * 60.0f) + 30);
    ASSERT_TRUE(left[0].Get());
    EXPECT_LT(left[0]->GetStripRenderer()->GetColor().a, left[0]->GetLook().colour.a);
    EXPECT_GE(left[0]->GetStrip()->TriangleCount(), 2u);
    // Another 122 frames bring the total to 392, past the 360 frames of the full 6 seconds.
    Frames(static_cast<int>(left[0]->GetLook().fadeTime * 60.0f) + 2);
    EXPECT_FALSE(left[0].Get());
    EXPECT_FALSE(left[1].Get());
    // Back on the road the car carries fresh marks; no strip outlives its mark.
    size_t strips = 0;
    // The strip is drawn by an object apart from the mark, so it is counted by name; equal numbers
    // show that the destroyed marks took their strips with them.
    for (const auto* renderer : m_engine.GetScene().FindObjectsOfType<skid::MeshRenderer>())
        if (renderer->GetGameObject().GetName() == "SkidMarkStrip") ++strips;
    EXPECT_EQ(strips, Marks().size());
}

TEST_F(RaceEffectsSceneTest, AWinningFinishBurstsConfettiOverTheCarAndALosingOneDoesNot) {
    const QNGameplay::TrackData& track = *QNGameplay::TrackManager::Instance()->GetCurrent();
    const skid::Spline& spline = *m_controller->GetTrackSpline();
    const auto* confetti = m_engine.GetScene().FindObjectOfType<QNGameplay::FinishConfetti>();
    ASSERT_NE(confetti, nullptr);
    // The flag tells whether another car is already home: false makes the player first and expects
    // a burst, true makes the player second and expects none.
    for (const bool firstHome : {false, true}) {
        SCOPED_TRACE(firstHome ? "beaten to the line" : "first over the line");
        m_controller->SetNumberOfCarsFinished(firstHome ? 1 : 0);
        const int before = confetti->BurstsShown();
        // Driving at zero speed puts the car in its racing state without letting it reach the line
        // by itself.
        Drive(glm::vec3(0.0f));
        Frames(5);
        EXPECT_EQ(confetti->BurstsShown(), before) << "no confetti while racing";
        // Moves the car just past the finish, so the crossing happens at a known frame.
        m_car->GetTransform().SetPosition(spline.GetPoint(track.finishTF + 0.005f));
        Frames(3);
        ASSERT_EQ(m_car->State(), Car::CarState::FINISHED);
        const auto& emitter = *confetti->GetGameObject().GetComponent<skid::ParticleEmitter>();
        if (firstHome) {
            EXPECT_EQ(confetti->BurstsShown(), before) << "a lost race is not celebrated";
        } else {
            EXPECT_EQ(confetti->BurstsShown(), before + 1);
            EXPECT_GT(emitter.AliveCount(), 100u);
            // The offset alone puts the burst 3 metres over the car; 6 leaves room for the lead
            // and a little movement.
            EXPECT_LT(
                glm::distance(confetti->GetTransform().GetPosition(), m_car->GetTransform().GetPosition()),
                6.0f);
        }
        // Four seconds, against 2.2 + 0.5 = 2.7 for the longest-lived piece, so the second pass
        // starts with an empty emitter.
        Frames(240);
        EXPECT_EQ(emitter.AliveCount(), 0u);
        m_car->SetUpForStartLine();
    }
}

TEST_F(RaceEffectsSceneTest, APlayersCarBurstsACrateIntoSplintersAndCoinsThatFlyUpTheView) {
    const glm::vec3 forward = m_car->GetTransform().Forward();
    skid::GameObject* crate = m_engine.GetScene().Instantiate(TrackTemplates::CRATE);
    ASSERT_NE(crate, nullptr);
    crate->GetTransform().SetPosition(m_car->GetTransform().GetPosition() + forward * 10.0f);
    Frames(2);
    Drive(forward * 25.0f);
    skid::GameObject* burst = nullptr;
    // At 25 metres per second the crate 10 metres ahead is reached in about 24 frames. Stepping
    // one frame at a time catches the burst while it is new, and 60 frames bound the wait.
    for (int frame = 0; frame < 60 && !burst; ++frame) {
        Frames(1);
        // The flying coins carry this component and their parent is the burst, which makes it a
        // way to find the burst without its name.
        for (auto* target : m_engine.GetScene().FindObjectsOfType<skid::ParticleViewportTarget>())
            burst = &target->GetTransform().GetParent()->GetGameObject();
    }
    ASSERT_NE(burst, nullptr) << "the crate burst";
    Frames(1);
    const auto* splinters =
        burst->GetTransform().Find("Splinters")->GetGameObject().GetComponent<skid::ParticleEmitter>();
    const auto* coins =
        burst->GetTransform().Find("FlyingCoins")->GetGameObject().GetComponent<skid::ParticleEmitter>();
    // The exact burst sizes of the two designer settings; they hold because no particle is old
    // enough to have died yet.
    EXPECT_EQ(splinters->AliveCount(), 28u);
    EXPECT_EQ(coins->AliveCount(), 10u);
    // About 0.83 seconds, late in the coins' 0.95 second life, when they should be near the target
    // at 0.5, 0.96 of the view.
    Frames(50);
    // The coins close in on the top of the camera's view.
    const skid::Camera* camera = skid::Camera::Main();
    for (const skid::Particle& coin : coins->Particles()) {
        const glm::vec3 viewport = camera->WorldToViewportPoint(coin.position);
        EXPECT_GT(viewport.y, 0.8f);
        EXPECT_NEAR(viewport.x, 0.5f, 0.2f);
    }
}

}  // namespace
}  // namespace QNScenes
