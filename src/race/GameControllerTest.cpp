#include "race/GameController.h"

#include "platform/engine/Engine.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(GameController, TrackWidthComesFromTheCurrentTrackAndScalesAlongIt) {
    skid::Engine engine;
    EXPECT_EQ(GameController::GetTrackWidth(), 0.0f);

    TrackData track;
    track.width = 25.0f;
    track.controlPoints = {{0, 0, 0}, {0, 0, 100}};
    TrackManager::Instance()->SetCatalogue({track});
    ASSERT_NE(TrackManager::Instance()->GetCurrent(), nullptr);
    EXPECT_EQ(GameController::GetTrackWidth(), 25.0f);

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
    EXPECT_EQ(controller->TrackScaleAtTF(0.5f), 1.0f) << "no extruder known yet";
    controller->SetTrackSpline(spline);
    controller->SetTrackExtruder(extruder);
    EXPECT_NEAR(controller->GetTrackWidthAtTF(0.0f), 25.0f, 1e-3f);
    EXPECT_NEAR(controller->GetTrackWidthAtTF(1.0f), 12.5f, 1e-3f);
    EXPECT_NEAR(controller->GetTrackWidthAtTF(2.0f), 12.5f, 1e-3f) << "TF is clamped";
}

}  // namespace
}  // namespace QNGameplay
