/*
 * Runs one coroutine that instantiates the template until the count is reached or an instantiation
 * fails.
 */
#include "hazards/EnemySpawner.h"

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace QNGameplay {

void EnemySpawner::OnStart() {
    StartCoroutine(SpawnSequence());
}

skid::Coroutine EnemySpawner::SpawnSequence() {
    while (m_spawned < ENEMY_COUNT) {
        if (!GetScene().Instantiate(m_enemyTemplate, &GetTransform())) co_return;
        ++m_spawned;
        // Skipped after the last enemy: 100 spawns, 99 waits.
        if (m_spawned < ENEMY_COUNT) co_await skid::WaitSeconds{SPAWN_INTERVAL};
    }
}

}  // namespace QNGameplay
