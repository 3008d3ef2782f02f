/*
 * Turns a track record into scene objects by copying templates under the obstacle parent and
 * posing them from the record. PlaceHazards runs the whole set, and ClearHazards removes it again
 * along with the register's entries and the spawner list. An obstacle with a pattern takes a
 * longer route through PlaceMover, which assembles a pivot with movements, paths and guide lines.
 * Spawners are placed switched off and remembered, and the race-started event that Init subscribes
 * to switches them on, so Init must run before the race starts.
 */
#include "hazards/TrackHazardBuilder.h"

#include "cars/IRaceControl.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/SceneInterface.h"
#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/Obstacle.h"
#include "hazards/ObstacleManager.h"
#include "hazards/Pattern.h"
#include "hazards/PatternDrawer.h"
#include "hazards/PatternMovement.h"
#include "hazards/Wall.h"
#include "platform/log/Log.h"
#include "platform/math/Rotation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "track/Spline.h"
#include "track/SplineDrawer.h"

#include <fmt/format.h>

namespace QNGameplay {

void TrackHazardBuilder::SetObstacleParent(skid::Transform* parent) {
    m_obstacles = parent ? &parent->GetGameObject() : nullptr;
}

skid::Transform* TrackHazardBuilder::GetObstacleParent() const {
    skid::GameObject* parent = m_obstacles.Get();
    return parent ? &parent->GetTransform() : nullptr;
}

void TrackHazardBuilder::Init() {
    // The lambda holds `this`, so the connection is kept as a member of the builder it points to.
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { StartEnemySpawners(); });
}

void TrackHazardBuilder::ClearHazards() {
    // The spawners stand under the same parent, and their enemies under them, so all go together.
    if (skid::GameObject* parent = m_obstacles.Get())
        for (skid::Transform* child : parent->GetTransform().Children())
            GetScene().Destroy(&child->GetGameObject());
    // Dropped with the objects, so the next race start walks just the spawners of the track then
    // built.
    m_enemySpawners.clear();
    if (ObstacleManager* register_ = ObstacleManager::Instance()) register_->ClearAllObstacle();
}

// Obstacles that could not be placed come back as null and are left out of the register. Sorting
// waits until all are added, so it is done once. Jumps and spawners are not registered, and
// without a register the obstacles are still placed.
void TrackHazardBuilder::PlaceHazards(const TrackData& track) {
    for (const TrackData::JumpData& jump : track.jumps) PlaceJump(jump);
    ObstacleManager* register_ = ObstacleManager::Instance();
    for (const TrackData::ObstacleData& record : track.obstacles)
        if (skid::GameObject* obstacle = PlaceObstacle(record); obstacle && register_)
            register_->AddObstacle(*obstacle);
    if (register_) register_->SortObstacleList();
    for (const TrackData::EnemySpawnerData& spawner : track.enemySpawners) PlaceEnemySpawner(spawner);
}

void TrackHazardBuilder::AddWallBehaviour(skid::GameObject& wall) {
    wall.AddComponent<Wall>();
}

skid::GameObject* TrackHazardBuilder::PlaceJump(const TrackData::JumpData& record) {
    skid::GameObject* object = GetScene().Instantiate(m_templates.jump, GetObstacleParent());
    if (!object) return nullptr;
    // No position is set here: the whole record goes to the Jump. A template without one is
    // logged, but its copy stays in the scene and is returned.
    if (Jump* jump = object->GetComponent<Jump>())
        jump->Configure(record);
    else
        skid::Log::Error("track builder: template \"{}\" has no jump", m_templates.jump);
    return object;
}

skid::GameObject* TrackHazardBuilder::PlaceObstacle(const TrackData::ObstacleData& record) {
    const std::string* templateName = nullptr;
    // There is no default case: a value outside the three leaves templateName null and ends in the
    // logged skip below.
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
    // A pattern decides the route before anything is created, since a mover needs a pivot between
    // the parent and the obstacle.
    if (record.pattern) return PlaceMover(record, *templateName);
    skid::GameObject* object = GetScene().Instantiate(*templateName, GetObstacleParent());
    // Sets the position alone; the copy's rotation is left as Instantiate gave it.
    if (object) object->GetTransform().SetPosition(record.pos);
    return object;
}

namespace {

// The race spline's heading at the point nearest `position`, flat on the road; none without one.
glm::quat RoadHeadingAt(const glm::vec3& position) {
    const IRaceControl* race = SceneInterface<IRaceControl>::Find();
    const skid::Spline* spline = race ? race->GetTrackSpline() : nullptr;
    // Fewer than two control points give no direction to follow, so the heading falls back to no
    // rotation. glm's constructor takes w first.
    if (!spline || !spline->IsInitialized() || spline->ControlPointCount() < 2) return glm::quat(1, 0, 0, 0);
    const float tf = spline->GetNearestTf(position);
    glm::vec3 forward = spline->GetTangent(tf);
    forward.y = 0.0f;
    // Compares the squared length, so 1e-8 means a flat part shorter than 0.0001. A tangent of (3,
    // 2, 4) flattens to (3, 0, 4) and gives a heading; a vertical one flattens to nothing, which
    // has none.
    return glm::dot(forward, forward) > 1e-8f ? skid::Rotation::LookRotation(forward) : glm::quat(1, 0, 0, 0);
}

skid::AnimationCurve CurveOf(const TrackData::PatternMovementData& data) {
    // Without keys, progress equals time, so the movement runs at an even pace.
    if (data.curve.empty()) return skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
    return skid::AnimationCurve::Linear(data.curve);
}

}  // namespace

// Movements sit on the pivot and move the child, so their values are in the pivot's space, with z
// along the road and x across it. A slide from (-4, 0, 0) to (4, 0, 0) crosses the road about the
// record's position whichever way the track runs there.
skid::GameObject* TrackHazardBuilder::PlaceMover(const TrackData::ObstacleData& record,
                                                 const std::string& templateName) {
    skid::Scene& scene = GetScene();
    skid::GameObject* pivot = scene.CreateGameObject("Mover", GetObstacleParent());
    // Built switched off, so the pattern finds every movement and line when it starts.
    pivot->SetActive(false);
    pivot->GetTransform().SetPositionAndRotation(record.pos, RoadHeadingAt(record.pos));
    skid::GameObject* object = scene.Instantiate(templateName, &pivot->GetTransform());
    if (!object) {
        // Without the obstacle the pivot has nothing to carry, so it is removed rather than left
        // empty in the scene.
        scene.Destroy(pivot);
        return nullptr;
    }
    // Clears any pose the copy brought along, so the obstacle starts exactly on the pivot.
    object->GetTransform().SetLocalPosition(glm::vec3(0.0f));
    object->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
    // The pattern must be present here; PlaceObstacle checks it before calling.
    const TrackData::PatternData& pattern = *record.pattern;
    for (size_t i = 0; i < pattern.movements.size(); ++i) {
        const TrackData::PatternMovementData& data = pattern.movements[i];
        auto* movement = pivot->AddComponent<PatternMovement>();
        // The cast carries the value over unchanged, so the record's numbering must agree with the
        // enum's. The same goes for the up vector and the control point modes below.
        movement->m_type = static_cast<PatternMovement::TYPE>(data.type);
        movement->m_initial = data.initial;
        movement->m_end = data.end;
        // Zero, negative, NaN and infinite lengths are refused, which leaves the movement's
        // default duration.
        movement->SetDuration(data.duration);
        movement->m_reversed = data.reversed;
        movement->m_initialTime = data.initialTime;
        movement->m_curve = CurveOf(data);
        movement->SetOrientate(data.orientate);
        movement->SetRotationDirectionVector(static_cast<PatternMovement::DirectionVector>(data.up));
        movement->SetMovementTarget(&object->GetTransform());
        // The rest of the loop builds a path, which a movement without a spline does not need.
        if (!data.spline) continue;
        // Numbered by movement, not by path: if just the third movement has a spline, its object
        // is Path2. As a child of the pivot, it has its points in the same space as the moved
        // obstacle.
        skid::GameObject* pathObject =
            scene.CreateGameObject(fmt::format("Path{}", i), &pivot->GetTransform());
        auto* path = pathObject->AddComponent<Spline>();
        std::vector<Spline::BezierControlPointMode> modes;
        for (int mode : data.spline->modes)
            modes.push_back(static_cast<Spline::BezierControlPointMode>(mode));
        path->SetPoints(data.spline->points, std::move(modes));
        path->SetLoop(data.spline->loop);
        path->SetDistributedEvaluation(data.spline->distributed);
        movement->m_spline = path;
        // Spline paths get their own drawer here, while the PatternDrawer added to the pivot below
        // draws the straight slides.
        auto* drawer = pathObject->AddComponent<SplineDrawer>();
        drawer->m_spline = path;
        drawer->m_accuracy = m_moverLooks.splineAccuracy;
        drawer->m_lineMat = m_moverLooks.guideLineColour;
        drawer->m_lineCurve = skid::AnimationCurve::Constant(m_moverLooks.guideLineWidth);
    }
    auto* sequence = pivot->AddComponent<Pattern>();
    sequence->m_pingpong = pattern.pingpong;
    sequence->m_timeOffset = pattern.timeOffset;
    auto* lines = pivot->AddComponent<PatternDrawer>();
    lines->m_lineMat = m_moverLooks.guideLineColour;
    lines->m_lineCurve = skid::AnimationCurve::Constant(m_moverLooks.guideLineWidth);
    if (auto* obstacle = object->GetComponent<Obstacle>()) obstacle->SetMover(true);
    // Switched on last, once the movements, their target and the drawers are all in place.
    pivot->SetActive(true);
    // The moved child, not the pivot, so the register holds the object that carries the obstacle.
    return object;
}

skid::GameObject* TrackHazardBuilder::PlaceEnemySpawner(const TrackData::EnemySpawnerData& record) {
    skid::GameObject* object = m_templates.enemySpawner.empty()
                                   ? nullptr
                                   : GetScene().Instantiate(m_templates.enemySpawner, GetObstacleParent());
    // A copy without an EnemySpawner is of no use to the race start, so it is destroyed and
    // handled like a missing template.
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

void TrackHazardBuilder::StartEnemySpawners() {
    // A spawner may have been destroyed since it was placed, so each reference is checked. One
    // placed after the event waits for the next.
    for (const auto& spawner : m_enemySpawners)
        if (skid::GameObject* object = spawner.Get()) object->SetActive(true);
}

}  // namespace QNGameplay
