#pragma once

#include "platform/scene/Resources.h"
#include "scenes/TrackObjects.h"

#include <filesystem>

namespace skid {
class BoxCollider;
class GameObject;
class MeshRenderer;
class Scene;
class Spline;
class SplineExtruder;
}  // namespace skid

namespace QNGameplay {
class AICarManager;
class CameraController;
class Car;
class FlickController;
class FTUEManager;
class GameController;
}  // namespace QNGameplay

namespace QNScenes {

inline constexpr const char* RACE_SCENE = "Race";
// Templates the race scene registers.
inline constexpr const char* EXPLOSION = "Effects/Explosion";
inline constexpr const char* SKID_MARK = "Effects/SkidMark";

struct RaceSceneSetup {
    std::filesystem::path assetsDirectory;  // where the track catalogue is read from; empty: none
};

// What BuildRaceObjects made.
struct RaceObjects {
    QNGameplay::GameController* controller = nullptr;
    QNGameplay::Car* car = nullptr;
    QNGameplay::FlickController* flick = nullptr;
    QNGameplay::CameraController* camera = nullptr;
    QNGameplay::AICarManager* opponents = nullptr;
    QNGameplay::FTUEManager* tutorial = nullptr;
    TrackObjects track;
    skid::Spline* spline = nullptr;
    skid::SplineExtruder* extruder = nullptr;
    skid::BoxCollider* ground = nullptr;
    skid::GameObject* startLineBarrier = nullptr;
    skid::GameObject* endBarrier = nullptr;
    skid::MeshRenderer* water = nullptr;  // far below the track, shown only
};

void RegisterRaceTemplates(skid::Resources& resources);
// The race's fixed objects: the race controller with the track part (BuildTrackObjects), the ground under it,
// the barriers, the player's car with its controls, the camera rig and the opponents' manager, linked to each
// other. No track is
// loaded: the track manager does that when it starts.
RaceObjects BuildRaceObjects(skid::Scene& scene);
void RegisterRaceScene(skid::Resources& resources, const RaceSceneSetup& setup);

}  // namespace QNScenes
