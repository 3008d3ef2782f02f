#pragma once

#include <vector>

namespace skid {
class GameObject;
class MeshCollider;
class MeshRenderer;
class Scene;
class Spline;
class SplineExtruder;
class Transform;
}  // namespace skid

namespace QNGameplay {
class ObstacleManager;
class TrackHazardBuilder;
class TrackSplineCreator;
}  // namespace QNGameplay

namespace QNScenes {

// What BuildTrackObjects made, for the race scene to wire up.
struct TrackObjects {
    skid::GameObject* root = nullptr;
    skid::Spline* spline = nullptr;            // its object's children are the nodes
    skid::SplineExtruder* extruder = nullptr;  // the track surface
    skid::MeshRenderer* surfaceRenderer = nullptr;
    skid::MeshRenderer* trackBaseRenderer = nullptr;  // the embankment under the road, shown only
    std::vector<skid::MeshRenderer*> wallRenderers;   // left, then right
    skid::MeshCollider* surfaceCollider = nullptr;
    std::vector<skid::GameObject*> walls;       // each holds its visible wall mesh as first child
    skid::GameObject* backBarrier = nullptr;    // behind the start line, scaled with the width
    skid::Transform* obstacleParent = nullptr;  // jumps and obstacles are built under it
    QNGameplay::TrackSplineCreator* creator = nullptr;
    QNGameplay::TrackHazardBuilder* hazards = nullptr;  // the jumps, obstacles and enemy spawners
    QNGameplay::ObstacleManager* obstacles = nullptr;
};

// Builds the track part of a race scene: the race spline, the surface generator with its
// collider, the walls, the back barrier, the obstacle parent, the track builder and its hazard
// builder, and the obstacle register, and registers the track's templates. The race controller
// (created if the scene has none yet, so build it first) is given the spline and the surface; a
// track manager that already exists is given the builder. No track is loaded: the track manager
// does that.
TrackObjects BuildTrackObjects(skid::Scene& scene);

}  // namespace QNScenes
