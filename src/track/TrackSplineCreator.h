#pragma once

#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "track/ITrackBuilder.h"
#include "track/ITrackHazardBuilder.h"
#include "track/TrackData.h"

#include <glm/vec2.hpp>

#include <vector>

namespace skid {
class Collider;
class GameObject;
class MeshCollider;
class Spline;
class SplineExtruder;
class Transform;
}  // namespace skid

namespace QNGameplay {

// Turns a stored track into the raceable one: moves the race spline's nodes to the track's points,
// scales the surface and the back barrier to its width and has the hazard builder rebuild its jumps,
// obstacles and enemy spawners. From game start to the next restart it keeps invisible, tall copies
// of the wall meshes as the walls the cars hit.
class TrackSplineCreator : public skid::MonoSingleton<TrackSplineCreator>, public ITrackBuilder {
public:
    static constexpr float DEFAULT_TRACK_WIDTH_METRES = 25.0f;
    static constexpr int NUMBER_OF_NODES_BEFORE_START_LINE = 2;
    static constexpr float WALL_HEIGHT = 20.0f;  // the wall copies' local y scale
    static constexpr const char* WALL_COL_NAME = "WALL_COLLISION";
    // The back barrier's x scale per metre of track width.
    static constexpr float BACK_BARRIER_SCALE_PER_METRE = 1.4f;
    // Metres of track per node of a laid-out track.
    static constexpr float METRES_PER_SEGMENT = 120.0f;

    // One extrusion module that follows the track's width, and its cross-section scale on a track
    // DEFAULT_TRACK_WIDTH_METRES wide.
    struct Extrusion {
        skid::SplineExtruder* generator = nullptr;
        size_t module = 0;
        glm::vec2 defaultScale{1.0f, 1.0f};
    };

    // Scene references and designer values, set by the race scene. The spline's own object is the
    // parent of its nodes. The generator extrudes the track surface; the extrusions are its modules
    // and those of any other generator on the spline (the wall meshes) that follow the width.
    void SetTrackSpline(skid::Spline* spline);
    skid::Spline* GetTrackSpline() const { return m_trackSpline.Get(); }
    void SetSplineGenerator(skid::SplineExtruder* generator);
    skid::SplineExtruder* GetSplineGenerator() const { return m_splineGenerator.Get(); }
    void SetExtrusions(const std::vector<Extrusion>& extrusions);
    void SetBackBarrier(skid::Transform* barrier);
    // Another hazard builder than the one found in the scene (none set: the scene's is used).
    void SetHazardBuilder(ITrackHazardBuilder* builder) { m_hazardBuilder = builder; }
    // Each wall object holds its visible wall mesh as its first child.
    void SetWallObjects(const std::vector<skid::GameObject*>& walls);
    void SetNumberOfNodesAfterFinishLine(int count) { m_numberOfNodesAfterFinishLine = count; }
    int GetNumberOfNodesAfterFinishLine() const { return m_numberOfNodesAfterFinishLine; }

    void Init() override;

    // Moves, drops and adds nodes so the spline runs through the track's points, refreshes it, then
    // rebuilds the width and the hazards on the new curve.
    void LoadTrack(const TrackData& trackData) override;
    // Applies the current width (metres) to the surface and the back barrier.
    void SetTrackWidth();
    void SetTrackWidth(float width) {
        m_trackWidth = width;
        SetTrackWidth();
    }
    // Rebuilds the surface and every generator that follows the width on the current curve, at once.
    void RebuildSurfaces();
    // Rebuilds the wall colliders: an invisible copy of each wall mesh stretched to WALL_HEIGHT.
    void SetWalls();
    void DestroyWalls();
    // Makes physics ignore (or again consider) contacts between `col` and every wall collider.
    void IgnoreWallCollision(skid::Collider& col, bool ignore);

    // The length of a laid-out track for a level, metres.
    static float TrackLengthForLevel(int levelNum);

    const std::vector<skid::ObjectRef<skid::GameObject>>& GetTrackPoints() const { return m_trackPoints; }
    float GetTrackLength() const { return m_trackLength; }
    float GetTrackWidth() const { return m_trackWidth; }
    const std::vector<skid::ObjectRef<skid::MeshCollider>>& GetSpawnedWalls() const { return m_spawnedWalls; }

private:
    void RebuildTrackPoints();
    ITrackHazardBuilder* HazardBuilder() const;
    skid::GameObject* CopyWallMesh(skid::GameObject& source);

    skid::ObjectRef<skid::Spline> m_trackSpline;
    struct ExtrusionRef {
        skid::ObjectRef<skid::SplineExtruder> generator;
        size_t module = 0;
    };

    skid::ObjectRef<skid::SplineExtruder> m_splineGenerator;
    std::vector<ExtrusionRef> m_extrusions;
    std::vector<glm::vec2> m_extrusionDefaultScale;  // one per extrusion
    std::vector<skid::ObjectRef<skid::GameObject>> m_trackPoints;
    float m_trackLength = 0.0f;
    float m_trackWidth = DEFAULT_TRACK_WIDTH_METRES;
    int m_numberOfNodesAfterFinishLine = 3;
    skid::ObjectRef<skid::GameObject> m_backBarrier;
    ITrackHazardBuilder* m_hazardBuilder = nullptr;
    std::vector<skid::ObjectRef<skid::GameObject>> m_walls;
    std::vector<skid::ObjectRef<skid::MeshCollider>> m_spawnedWalls;
    std::vector<skid::ObjectRef<skid::GameObject>> m_spawnedWallObjects;
    skid::Connection m_onGameStarted;
    skid::Connection m_onRestartedGame;
};

}  // namespace QNGameplay
