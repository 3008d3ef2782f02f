#pragma once

#include "platform/scene/Component.h"

#include <string>

namespace QNGameplay {

// Sends enemies out from where it stands: one at once, then one a second, a hundred in all.
class EnemySpawner final : public skid::Component {
public:
    static constexpr int ENEMY_COUNT = 100;
    static constexpr float SPAWN_INTERVAL = 1.0f;  // seconds

    void SetEnemyTemplate(std::string templateName) { m_enemyTemplate = std::move(templateName); }
    int GetSpawned() const { return m_spawned; }

    void OnStart() override;

private:
    skid::Coroutine SpawnSequence();

    std::string m_enemyTemplate;
    int m_spawned = 0;
};

}  // namespace QNGameplay
