#include "track/TrackSplineCreator.h"

#include "gameplay/GameplayEvents.h"
#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/ObstacleManager.h"
#include "hazards/Wall.h"
#include "platform/engine/Engine.h"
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

#include <fmt/format.h>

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

void TrackSplineCreator::SetObstacleParent(skid::Transform* parent) {
    m_obstacles = parent ? &parent->GetGameObject() : nullptr;
}

skid::Transform* TrackSplineCreator::GetObstacleParent() const {
    skid::GameObject* parent = m_obstacles.Get();
    return parent ? &parent->GetTransform() : nullptr;
}

void TrackSplineCreator::SetWallObjects(const std::vector<skid::GameObject*>& walls) {
    m_walls.assign(walls.begin(), walls.end());
}

void TrackSplineCreator::Init() {
    m_onGameStarted = GameplayEvents::GameStarted.Subscribe([this] { SetWalls(); });
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { StartEnemySpawners(); });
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
    SetTrackWidth();
    DeleteAllObstacles();
    for (const TrackData::JumpData& jump : trackData.jumps) PlaceJump(jump);
    ObstacleManager* register_ = ObstacleManager::Instance();
    for (const TrackData::ObstacleData& record : trackData.obstacles)
        if (skid::GameObject* obstacle = PlaceObstacle(record); obstacle && register_)
            register_->AddObstacle(*obstacle);
    if (register_) register_->SortObstacleList();
    for (const TrackData::EnemySpawnerData& spawner : trackData.enemySpawners) PlaceEnemySpawner(spawner);
    RebuildSurfaces();
}

void TrackSplineCreator::RebuildSurfaces() {
    // The surface, the wall meshes and their colliders match the new track from now on, not from
    // the end of the frame.
    std::vector<skid::SplineExtruder*> generators;
    if (skid::SplineExtruder* generator = GetSplineGenerator()) generators.push_back(generator);
    for (const ExtrusionRef& extrusion : m_extrusions)
        if (skid::SplineExtruder* generator = extrusion.generator.Get();
            generator && std::find(generators.begin(), generators.end(), generator) == generators.end())
            generators.push_back(generator);
    for (skid::SplineExtruder* generator : generators) generator->Rebuild();
}

void TrackSplineCreator::SetTrackWidth() {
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

void TrackSplineCreator::DeleteAllObstacles() {
    // The spawners stand under the same parent, and their enemies under them, so all go together.
    if (skid::GameObject* parent = m_obstacles.Get())
        for (skid::Transform* child : parent->GetTransform().Children())
            GetScene().Destroy(&child->GetGameObject());
    m_enemySpawners.clear();
    if (ObstacleManager* register_ = ObstacleManager::Instance()) register_->ClearAllObstacle();
}

skid::GameObject* TrackSplineCreator::PlaceJump(const TrackData::JumpData& record) {
    skid::GameObject* object = GetScene().Instantiate(m_templates.jump, GetObstacleParent());
    if (!object) return nullptr;
    if (Jump* jump = object->GetComponent<Jump>())
        jump->Configure(record);
    else
        skid::Log::Error("track builder: template \"{}\" has no jump", m_templates.jump);
    return object;
}

skid::GameObject* TrackSplineCreator::PlaceObstacle(const TrackData::ObstacleData& record) {
    const std::string* templateName = nullptr;
    switch (record.type) {
        case ObstacleType::BARREL:
            templateName = &m_templates.barrel;
            break;
        case ObstacleType::CONE:
            templateName = &m_templates.cone;
            break;
        case ObstacleType::CRATE:
            templateName = &m_templates.crate;
            break;
    }
    if (!templateName) {
        skid::Log::Error("track builder: obstacle type {} has no template; skipped",
                         static_cast<int>(record.type));
        return nullptr;
    }
    skid::GameObject* object = GetScene().Instantiate(*templateName, GetObstacleParent());
    if (object) object->GetTransform().SetPosition(record.pos);
    return object;
}

skid::GameObject* TrackSplineCreator::PlaceEnemySpawner(const TrackData::EnemySpawnerData& record) {
    skid::GameObject* object = m_templates.enemySpawner.empty()
                                   ? nullptr
                                   : GetScene().Instantiate(m_templates.enemySpawner, GetObstacleParent());
    if (!object || !object->GetComponent<EnemySpawner>()) {
        skid::Log::Error("track builder: no enemy spawner template (\"{}\"); spawner skipped",
                         m_templates.enemySpawner);
        if (object) GetScene().Destroy(object);
        return nullptr;
    }
    object->SetActive(false);
    object->GetTransform().SetPosition(record.pos);
    m_enemySpawners.emplace_back(object);
    return object;
}

void TrackSplineCreator::StartEnemySpawners() {
    for (const auto& spawner : m_enemySpawners)
        if (skid::GameObject* object = spawner.Get()) object->SetActive(true);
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
    copy->AddComponent<Wall>();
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
        collider->SetEnabled(false);
    }
    return copy;
}

void TrackSplineCreator::SetWalls() {
    DestroyWalls();
    for (const auto& wallRef : m_walls) {
        skid::GameObject* wall = wallRef.Get();
        if (!wall || wall->GetTransform().ChildCount() == 0) continue;
        m_spawnedWallObjects.emplace_back(CopyWallMesh(wall->GetTransform().GetChild(0)->GetGameObject()));
    }
}

void TrackSplineCreator::DestroyWalls() {
    for (auto it = m_spawnedWallObjects.rbegin(); it != m_spawnedWallObjects.rend(); ++it)
        if (skid::GameObject* copy = it->Get()) GetScene().Destroy(copy);
    m_spawnedWallObjects.clear();
    m_spawnedWalls.clear();
}

void TrackSplineCreator::IgnoreWallCollision(skid::Collider& col, bool ignore) {
    for (const auto& wall : m_spawnedWalls)
        if (skid::MeshCollider* collider = wall.Get())
            skid::PhysicsWorld::IgnoreCollision(col, *collider, ignore);
}

void TrackSplineCreator::PlaceNode(size_t k, const glm::vec3& position) {
    skid::GameObject* node = k < m_trackPoints.size() ? m_trackPoints[k].Get() : nullptr;
    if (!node) {
        skid::Spline* spline = GetTrackSpline();
        node = GetScene().Instantiate(m_templates.splineNode, &spline->GetTransform());
        if (!node) node = GetScene().CreateGameObject("", &spline->GetTransform());
        node->SetName(fmt::format("CP{:04}", m_nodeCounter++));
        if (k < m_trackPoints.size())
            m_trackPoints[k] = node;
        else
            m_trackPoints.emplace_back(node);
    }
    node->GetTransform().SetLocalPosition(position);
}

void TrackSplineCreator::GenerateTrack() {
    GenerateTrack(m_trackLength);
}

void TrackSplineCreator::GenerateTrack(float trackLength) {
    skid::Spline* spline = GetTrackSpline();
    if (!spline) {
        skid::Log::Error("track builder: no race spline to lay a track out on");
        return;
    }
    DeleteAllObstacles();
    SetTrackWidth();
    m_trackLength = trackLength;
    RebuildTrackPoints();

    // A track shorter than one segment still gets one, rather than a division by zero.
    const int n = std::max(1, static_cast<int>(trackLength / METRES_PER_SEGMENT));
    const float step = trackLength / static_cast<float>(n);
    skid::Random& random = GetEngine().GetRandom();
    float x = 0.0f;
    size_t k = 0;
    for (int i = -NUMBER_OF_NODES_BEFORE_START_LINE; i < n; ++i, ++k) {
        PlaceNode(k, {x, 0.0f, step * static_cast<float>(i)});
        if (k >= 2 && static_cast<int>(k) <= n - 2) x += random.Range(-m_sidewaysShift, m_sidewaysShift);
    }
    float z = step * static_cast<float>(n - 1);
    for (int after = 0; after < m_numberOfNodesAfterFinishLine; ++after, ++k) {
        z += step;
        PlaceNode(k, {x, 0.0f, z});
    }
    for (size_t extra = k; extra < m_trackPoints.size(); ++extra)
        if (skid::GameObject* node = m_trackPoints[extra].Get()) GetScene().Destroy(node);
    m_trackPoints.resize(std::min(k, m_trackPoints.size()));

    spline->SetDirty();
    spline->Refresh();
    RebuildSurfaces();
}

void TrackSplineCreator::PopulateTrackData(TrackData& trackData) const {
    trackData.startTF = StartLineTF();
    trackData.finishTF = FinishLineTF();
    trackData.width = m_trackWidth;
    trackData.length = m_trackLength;
    trackData.controlPoints.clear();
    for (const auto& node : m_trackPoints)
        if (const skid::GameObject* point = node.Get())
            trackData.controlPoints.push_back(point->GetTransform().GetLocalPosition());
    trackData.jumps.clear();
    trackData.obstacles.clear();
    trackData.enemySpawners.clear();
    const skid::Transform* parent = GetObstacleParent();
    if (!parent) return;
    for (const skid::Transform* child : parent->Children()) {
        const skid::GameObject& object = child->GetGameObject();
        if (object.IsDestroyRequested()) continue;
        if (const Jump* jump = object.GetComponent<Jump>(); jump && jump->GetStart() && jump->GetEnd())
            trackData.jumps.push_back({jump->GetStart()->GetPosition(), jump->GetEnd()->GetPosition()});
        if (const Obstacle* obstacle = object.GetComponent<Obstacle>())
            trackData.obstacles.push_back({child->GetPosition(), obstacle->GetType()});
        if (object.GetComponent<EnemySpawner>()) trackData.enemySpawners.push_back({child->GetPosition()});
    }
}

float TrackSplineCreator::StartLineTF() const {
    const size_t count = m_trackPoints.size();
    return count == 0 ? 0.0f
                      : static_cast<float>(NUMBER_OF_NODES_BEFORE_START_LINE) / static_cast<float>(count);
}

float TrackSplineCreator::FinishLineTF() const {
    const int count = static_cast<int>(m_trackPoints.size());
    if (count == 0) return 1.0f;
    return static_cast<float>(count - m_numberOfNodesAfterFinishLine) / static_cast<float>(count);
}

float TrackSplineCreator::TrackLengthForLevel(int levelNum) {
    static constexpr std::array<float, 4> LEVELS{0.0f, 4.0f, 20.0f, 1000.0f};
    static constexpr std::array<float, 4> LENGTHS{500.0f, 1000.0f, 3000.0f, 4000.0f};  // metres
    return skid::Mathf::EvaluateLerpCurve(LEVELS, LENGTHS, static_cast<float>(levelNum));
}

}  // namespace QNGameplay
