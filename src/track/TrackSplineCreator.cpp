/*
 * Reshapes the objects already in the race scene to a stored track. LoadTrack runs in a fixed
 * sequence: nodes and curve, then width, then hazards measured on that curve, and the surface
 * meshes last. The spline must have been set before that, while other absent scene references are
 * skipped. Wall colliders follow a separate cycle, made on GameStarted and removed on
 * RestartedGame once Init has subscribed.
 */
#include "track/TrackSplineCreator.h"

#include "gameplay/GameplayEvents.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"

#include <algorithm>
#include <array>

namespace QNGameplay {

void TrackSplineCreator::SetTrackSpline(skid::Spline* spline) {
    m_trackSpline = spline;
    RebuildTrackPoints();
}

void TrackSplineCreator::SetSplineGenerator(skid::SplineExtruder* generator) {
    m_splineGenerator = generator;
}

// Entry i of both lists describes the same extrusion, and SetTrackWidth pairs them by index, so
// they are cleared and filled together.
void TrackSplineCreator::SetExtrusions(const std::vector<Extrusion>& extrusions) {
    m_extrusions.clear();
    m_extrusionDefaultScale.clear();
    for (const Extrusion& extrusion : extrusions) {
        m_extrusions.push_back({extrusion.generator, extrusion.module});
        m_extrusionDefaultScale.push_back(extrusion.defaultScale);
    }
}

void TrackSplineCreator::SetBackBarrier(skid::Transform* barrier) {
    m_backBarrier = barrier ? &barrier->GetGameObject() : nullptr;
}

void TrackSplineCreator::SetWallObjects(const std::vector<skid::GameObject*>& walls) {
    m_walls.assign(walls.begin(), walls.end());
}

void TrackSplineCreator::Init() {
    // The callbacks hold this, so neither subscription may outlive the object.
    m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] { SetWalls(); });
    m_onRestartedGame = GameplayEvents::RestartedGame.Subscribe([this] { DestroyWalls(); });
}

void TrackSplineCreator::RebuildTrackPoints() {
    m_trackPoints.clear();
    if (skid::Spline* spline = GetTrackSpline())
        for (skid::Transform* point : spline->FindControlPoints())
            m_trackPoints.emplace_back(&point->GetGameObject());
}

void TrackSplineCreator::LoadTrack(const TrackData& trackData) {
    skid::Spline* spline = GetTrackSpline();
    if (!spline) {
        skid::Log::Error("track builder: no race spline; track {} is not built", trackData.clientID);
        return;
    }
    // The list is a snapshot taken before any node is deleted. With 6 nodes and 4 points, nodes 0
    // to 3 move and 4 and 5 are deleted; with 4 nodes and 7 points, three points are appended.
    std::vector<skid::Transform*> nodes = spline->FindControlPoints();
    std::vector<glm::vec3> newPoints;
    for (size_t k = 0; k < trackData.controlPoints.size(); ++k) {
        if (k < nodes.size())
            nodes[k]->SetLocalPosition(trackData.controlPoints[k]);
        else
            newPoints.push_back(trackData.controlPoints[k]);
    }
    for (size_t k = trackData.controlPoints.size(); k < nodes.size(); ++k)
        spline->DeleteControlPoint(*nodes[k]);
    spline->AddPoints(newPoints);
    // Obstacles are measured against the curve, so it must be the new track's before any is placed.
    spline->SetDirty();
    spline->Refresh();
    RebuildTrackPoints();

    m_trackLength = trackData.length;
    m_trackWidth = trackData.width;
    // Reads m_trackWidth, so the member is set first, and sets the module scales that
    // RebuildSurfaces needs at the end.
    SetTrackWidth();
    if (ITrackHazardBuilder* hazards = HazardBuilder()) {
        hazards->ClearHazards();
        hazards->PlaceHazards(trackData);
    }
    RebuildSurfaces();
}

// A builder set by hand wins and is held as a raw pointer, so it must stay alive while it is set.
// The result can be null, which callers check.
ITrackHazardBuilder* TrackSplineCreator::HazardBuilder() const {
    // Found afresh rather than kept, so a builder destroyed with its scene is never called.
    return m_hazardBuilder ? m_hazardBuilder : GetScene().FindObjectOfType<ITrackHazardBuilder>();
}

void TrackSplineCreator::RebuildSurfaces() {
    // The surface, the wall meshes and their colliders match the new track from now on, not from
    // the end of the frame.
    std::vector<skid::SplineExtruder*> generators;
    // One generator can appear in several extrusions, one per module, and also be the surface
    // generator; the search keeps it to a single rebuild.
    if (skid::SplineExtruder* generator = GetSplineGenerator()) generators.push_back(generator);
    for (const ExtrusionRef& extrusion : m_extrusions)
        if (skid::SplineExtruder* generator = extrusion.generator.Get();
            generator && std::find(generators.begin(), generators.end(), generator) == generators.end())
            generators.push_back(generator);
    for (skid::SplineExtruder* generator : generators) generator->Rebuild();
}

void TrackSplineCreator::SetTrackWidth() {
    // Scaling starts from the stored defaults, so repeated loads do not compound. A 50 m track
    // gives 50 / 25 = 2, which turns a default of (2, 0.5) into (4, 1): height grows along with
    // width.
    const float factor = m_trackWidth / DEFAULT_TRACK_WIDTH_METRES;
    for (size_t i = 0; i < m_extrusions.size(); ++i)
        if (skid::SplineExtruder* generator = m_extrusions[i].generator.Get())
            generator->SetModuleScale(m_extrusions[i].module, factor * m_extrusionDefaultScale[i]);
    if (skid::GameObject* barrier = m_backBarrier.Get()) {
        skid::Transform& transform = barrier->GetTransform();
        glm::vec3 scale = transform.GetLocalScale();
        scale.x = m_trackWidth * BACK_BARRIER_SCALE_PER_METRE;
        transform.SetLocalScale(scale);
    }
}

skid::GameObject* TrackSplineCreator::CopyWallMesh(skid::GameObject& source) {
    skid::Transform& from = source.GetTransform();
    skid::GameObject* copy = GetScene().CreateGameObject(WALL_COL_NAME, from.GetParent());
    skid::Transform& to = copy->GetTransform();
    to.SetLocalPosition(from.GetLocalPosition());
    to.SetLocalRotation(from.GetLocalRotation());
    const glm::vec3 scale = from.GetLocalScale();
    to.SetLocalScale({scale.x, WALL_HEIGHT, scale.z});
    copy->SetTag(source.GetTag());
    copy->SetLayer(source.GetLayer());
    if (const auto* filter = source.GetComponent<skid::MeshFilter>())
        copy->AddComponent<skid::MeshFilter>()->SetSharedMesh(filter->GetSharedMesh());
    if (ITrackHazardBuilder* hazards = HazardBuilder()) hazards->AddWallBehaviour(*copy);
    if (const auto* renderer = source.GetComponent<skid::MeshRenderer>()) {
        auto* hidden = copy->AddComponent<skid::MeshRenderer>();
        hidden->SetColor(renderer->GetColor());
        hidden->SetEnabled(false);
    }
    if (auto* collider = source.GetComponent<skid::MeshCollider>()) {
        auto* wall = copy->AddComponent<skid::MeshCollider>();
        wall->SetSharedMesh(collider->GetSharedMesh());
        wall->SetFriction(collider->GetFriction());
        wall->SetBounciness(collider->GetBounciness());
        m_spawnedWalls.emplace_back(wall);
        // The copy takes over the collisions. The disabled collider stays on the source, so a
        // later SetWalls can copy its mesh and friction again.
        collider->SetEnabled(false);
    }
    return copy;
}

void TrackSplineCreator::SetWalls() {
    DestroyWalls();
    for (const auto& wallRef : m_walls) {
        skid::GameObject* wall = wallRef.Get();
        if (!wall || wall->GetTransform().ChildCount() == 0) continue;
        // Relies on the visible mesh staying child 0, although each copy is added under the same
        // wall.
        m_spawnedWallObjects.emplace_back(CopyWallMesh(wall->GetTransform().GetChild(0)->GetGameObject()));
    }
}

void TrackSplineCreator::DestroyWalls() {
    for (auto it = m_spawnedWallObjects.rbegin(); it != m_spawnedWallObjects.rend(); ++it)
        if (skid::GameObject* copy = it->Get()) GetScene().Destroy(copy);
    // Emptied at once, so IgnoreWallCollision no longer sees the copies even while their
    // destruction is pending.
    m_spawnedWallObjects.clear();
    m_spawnedWalls.clear();
}

// Covers the walls that exist at the time of the call; colliders made by a later SetWalls are not
// included.
void TrackSplineCreator::IgnoreWallCollision(skid::Collider& col, bool ignore) {
    for (const auto& wall : m_spawnedWalls)
        if (skid::MeshCollider* collider = wall.Get())
            skid::PhysicsWorld::IgnoreCollision(col, *collider, ignore);
}

float TrackSplineCreator::TrackLengthForLevel(int levelNum) {
    // Both arrays pair up by index. Level 2 lies halfway between 0 and 4 and gives 750 m; level 12
    // lies halfway between 4 and 20 and gives 2000 m.
    static constexpr std::array<float, 4> LEVELS{0.0f, 4.0f, 20.0f, 1000.0f};
    static constexpr std::array<float, 4> LENGTHS{500.0f, 1000.0f, 3000.0f, 4000.0f};  // metres
    return skid::Mathf::EvaluateLerpCurve(LEVELS, LENGTHS, static_cast<float>(levelNum));
}

}  // namespace QNGameplay
