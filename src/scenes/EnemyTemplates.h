#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The chasing enemy, its burst, and the spawner that sends them out. The track builder puts a
// spawner wherever the track's data ask for one.
class EnemyTemplates {
public:
    static constexpr const char* ENEMY = "Enemies/Enemy";
    static constexpr const char* ENEMY_BURST = "Effects/EnemyBurst";
    static constexpr const char* ENEMY_SPAWNER = "Enemies/EnemySpawner";

    static void Register(skid::Resources& resources);
};

}  // namespace QNScenes
