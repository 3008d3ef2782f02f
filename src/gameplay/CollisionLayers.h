#pragma once

namespace QNGameplay {

// The physics layers the race's parts tell each other apart by. The numbers are the scene's; the
// names are what the designers call them.
class CollisionLayers {
public:
    static constexpr const char* CAR_COLLIDER_NAME = "CarCollider";
    static constexpr const char* ENEMY_NAME = "Enemy";

    // The body of every car in the race, the player's and the opponents'.
    static constexpr int CAR_COLLIDER = 8;
    // The chasing enemies.
    static constexpr int ENEMY = 9;
};

}  // namespace QNGameplay
