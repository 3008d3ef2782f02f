/*
 * Checks the race controller against small scenes built by hand: the track's width along a spline,
 * place texts, the fall-off rule, the reset and start events, and the lookup of the race
 * interfaces. A test that needs a scene makes its own skid::Engine first and then reaches the
 * controller through GameController::Instance(). Colliders, splines and extruders are handed over
 * through setters, and expectations placed before those calls cover what the controller answers
 * without them.
 */
#include "race/GameController.h"

#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/time/Time.h"
#include "progression/CoinUtils.h"
#include "track/TrackManager.h"

#include "camera/CameraController.h"
#include "cars/Car.h"
#include "gameplay/SceneInterface.h"
#include "hazards/ObstacleManager.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(GameController, TrackWidthComesFromTheCurrentTrackAndScalesAlongIt) {
    skid::Engine engine;
    // With no catalogue set the width is 0, so the 25 expected further down can only come from the
    // track data.
    EXPECT_EQ(TrackManager::GetTrackWidth(), 0.0f);

    TrackData track;
    track.width = 25.0f;
    track.controlPoints = {{0, 0, 0}, {0, 0, 100}};
    // No track is picked by hand: a catalogue of one entry must be enough for GetCurrent to yield
    // a track.
    TrackManager::Instance()->SetCatalogue({track});
    ASSERT_NE(TrackManager::Instance()->GetCurrent(), nullptr);
    EXPECT_EQ(TrackManager::GetTrackWidth(), 25.0f);

    auto* splineObject = engine.GetScene().CreateGameObject("Spline");
    auto* spline = splineObject->AddComponent<skid::Spline>();
    spline->AddPoints(track.controlPoints);
    spline->Refresh();
    auto* extruder = splineObject->AddComponent<skid::SplineExtruder>();
    skid::ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    // keyed by the share of the length: full width at the start, half at the end
    road.scaleMultiplier = skid::AnimationCurve::Linear({{0.0f, 1.0f}, {1.0f, 0.5f}});
    extruder->SetModules({road});

    GameController* controller = GameController::Instance();
    // The curve would give 0.75 halfway along, so a scale of exactly 1 shows that it is not
    // consulted before the extruder is set.
    EXPECT_EQ(controller->TrackScaleAtTF(0.5f), 1.0f) << "no extruder known yet";
    controller->SetTrackSpline(spline);
    controller->SetTrackExtruder(extruder);
    // The width is the track's own 25 times the curve's value: 25 * 1 at the start and 25 * 0.5 =
    // 12.5 at the end. A TF of 2 is held to 1 and so gives the end's 12.5 again.
    EXPECT_NEAR(controller->GetTrackWidthAtTF(0.0f), 25.0f, 1e-3f);
    EXPECT_NEAR(controller->GetTrackWidthAtTF(1.0f), 12.5f, 1e-3f);
    EXPECT_NEAR(controller->GetTrackWidthAtTF(2.0f), 12.5f, 1e-3f) << "TF is clamped";
}

TEST(GameController, PlaceTextUsesTheEnglishOrdinalSuffixes) {
    // The last two digits decide before the last one does: 11 to 13 take "th" although they end in
    // 1 to 3, and so do 111 to 113, while 21 and 101 go back to "st".
    const struct {
        int position;
        const char* want;
    } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},     {11, "11th"}, {12, "12th"},
                 {13, "13th"},   {20, "20th"},   {21, "21st"},   {22, "22nd"},   {23, "23rd"}, {51, "51st"},
                 {101, "101st"}, {111, "111th"}, {112, "112th"}, {113, "113th"}, {0, "0th"}};
    for (auto c : cases) EXPECT_EQ(GameController::PlaceText(c.position), c.want) << c.position;
}

TEST(GameController, ACarHasFallenOffMoreThanTwoMetresBelowTheGroundTop) {
    skid::Engine engine;
    GameController* controller = GameController::Instance();
    auto* carObject = engine.GetScene().CreateGameObject("Car");
    Car* car = carObject->AddComponent<Car>();
    carObject->GetTransform().SetPosition({0.0f, -100.0f, 0.0f});
    // Even at y = -100 the car does not count as fallen while the controller has no ground to
    // measure from.
    EXPECT_FALSE(controller->CarHasFallenOff(*car)) << "no ground collider";

    auto* groundObject = engine.GetScene().CreateGameObject("Ground");
    groundObject->GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
    // The y scale of 2 tells local measures from world ones. The centre's -0.5 and the half height
    // of 0.5 become -1 and 1, so the top is 3 - 1 + 1 = 3; scaling only one of them would put it
    // at 2.5 or 3.5.
    groundObject->GetTransform().SetLocalScale({1.0f, 2.0f, 1.0f});
    auto* ground = groundObject->AddComponent<skid::BoxCollider>();
    ground->SetSize({100.0f, 1.0f, 100.0f});
    ground->SetCenter({0.0f, -0.5f, 0.0f});  // top face at the object's origin: y = 3
    controller->SetGroundCollider(ground);
    // The limit itself still counts as on the track: 2.0 below puts the car at y = 1 and passes,
    // 2.01 puts it at 0.99 and has fallen. The negative case is a car in the air at y = 8.
    const struct {
        float below;
        bool fallen;
    } cases[] = {{0.0f, false}, {2.0f, false}, {2.01f, true}, {50.0f, true}, {-5.0f, false}};
    for (auto c : cases) {
        carObject->GetTransform().SetPosition({10.0f, 3.0f - c.below, -20.0f});
        EXPECT_EQ(controller->CarHasFallenOff(*car), c.fallen) << c.below;
    }
}

TEST(GameController, ResetAndStartClearTheRaceAndThePlayerIsUnrankedWithoutACar) {
    skid::Engine engine;
    int restarts = 0;
    // The connection has to be kept in a local, since destroying it ends the subscription and the
    // restart would go uncounted.
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
    GameController* controller = GameController::Instance();
    EXPECT_EQ(controller->GetPlayerPositionInRace(), -1);
    controller->ResetRace();
    EXPECT_EQ(restarts, 1);
    // The coins are put in after ResetRace, so that the zero below speaks for the start event and
    // not for the reset.
    CoinUtils::SetCachedCoins(50);
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(CoinUtils::GetCachedCoins(), 0) << "a new game starts with no crate coins";
    GameController::SlowGameForTutorial();
    EXPECT_EQ(skid::Time::timeScale(), 0.0f);
    EXPECT_FALSE(GameController::PopupTutorialIsActive());
}

// The cars and the hazards reach the race, its camera and its obstacles only through these.
TEST(GameController, TheRaceItsCameraAndItsObstaclesAnswerTheInterfacesOfTheFoldersBelow) {
    skid::Engine engine;
    // With no controller in this engine yet, the lookup answers null.
    EXPECT_EQ(SceneInterface<IRaceControl>::Find(), nullptr);
    EXPECT_EQ(SceneInterface<IRaceControl>::Find(), static_cast<IRaceControl*>(GameController::Instance()));
    // The casts compare interface pointers with interface pointers, as a base's address may differ
    // from that of the whole object.
    EXPECT_EQ(SceneInterface<IChaseCamera>::Find(), static_cast<IChaseCamera*>(CameraController::Instance()));
    EXPECT_EQ(SceneInterface<IObstacleAvoidance>::Find(),
              static_cast<IObstacleAvoidance*>(ObstacleManager::Instance()));
    // A second controller removes itself and leaves the first answering.
    engine.GetScene().CreateGameObject("Second")->AddComponent<GameController>();
    EXPECT_EQ(SceneInterface<IRaceControl>::Find(), static_cast<IRaceControl*>(GameController::Find()));
}

}  // namespace
}  // namespace QNGameplay
