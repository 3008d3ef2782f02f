#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The chasing enemy, its burst, and the spawner that sends them out. Spawners are placed by a
// scene that wants them; the race scene places none.
class EnemyTemplates {
public:
    static constexpr const char* ENEMY = "Enemies/Enemy";
    static constexpr const char* ENEMY_BURST = "Effects/EnemyBurst";
    static constexpr const char* ENEMY_SPAWNER = "Enemies/EnemySpawner";

    static void Register(skid::Resources& resources);
};

}  // namespace QNScenes
