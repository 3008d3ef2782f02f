#pragma once

// A race track without the race scene: the spline through a track's nodes and a flat road of its
// width along it with a mesh collider, handed to the race controller as its spline and surface.

#include "platform/physics/MeshCollider.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "race/GameController.h"
#include "track/TrackData.h"

namespace QNGameplay::testing {

inline skid::Spline* BuildFlatTrack(skid::Scene& scene, const TrackData& track) {
    auto* spline = scene.CreateGameObject("Spline")->AddComponent<skid::Spline>();
    spline->AddPoints(track.controlPoints);
    spline->Refresh();
    skid::GameObject* surface = scene.CreateGameObject("Surface");
    auto* extruder = surface->AddComponent<skid::SplineExtruder>();
    extruder->SetSpline(spline);
    skid::ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {0.5f, 0.0f}};
    road.scale = {track.width, 1.0f};
    extruder->SetModules({road});
    extruder->Rebuild();
    surface->AddComponent<skid::MeshCollider>();
    GameController* controller = GameController::Instance();
    controller->SetTrackSpline(spline);
    controller->SetTrackExtruder(extruder);
    return spline;
}

}  // namespace QNGameplay::testing
