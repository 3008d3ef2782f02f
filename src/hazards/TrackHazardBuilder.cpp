#include "hazards/TrackHazardBuilder.h"

#include "gameplay/GameplayEvents.h"
#include "hazards/EnemySpawner.h"
#include "hazards/Jump.h"
#include "hazards/ObstacleManager.h"
#include "hazards/Wall.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace QNGameplay {

void TrackHazardBuilder::SetObstacleParent(skid::Transform* parent) {
    m_obstacles = parent ? &parent->GetGameObject() : nullptr;
}

skid::Transform* TrackHazardBuilder::GetObstacleParent() const {
    skid::GameObject* parent = m_obstacles.Get();
    return parent ? &parent->GetTransform() : nullptr;
}

void TrackHazardBuilder::Init() {
    m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { StartEnemySpawners(); });
}

void TrackHazardBuilder::ClearHazards() {
    // The spawners stand under the same parent, and their enemies under them, so all go together.
    if (skid::GameObject* parent = m_obstacles.Get())
        for (skid::Transform* child : parent->GetTransform().Children())
            GetScene().Destroy(&child->GetGameObject());
    m_enemySpawners.clear();
    if (ObstacleManager* register_ = ObstacleManager::Instance()) register_->ClearAllObstacle();
}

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
    if (Jump* jump = object->GetComponent<Jump>())
        jump->Configure(record);
    else
        skid::Log::Error("track builder: template \"{}\" has no jump", m_templates.jump);
    return object;
}

skid::GameObject* TrackHazardBuilder::PlaceObstacle(const TrackData::ObstacleData& record) {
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

skid::GameObject* TrackHazardBuilder::PlaceEnemySpawner(const TrackData::EnemySpawnerData& record) {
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

void TrackHazardBuilder::StartEnemySpawners() {
    for (const auto& spawner : m_enemySpawners)
        if (skid::GameObject* object = spawner.Get()) object->SetActive(true);
}

}  // namespace QNGameplay
