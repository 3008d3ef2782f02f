/*
 * Filters wall collisions through Obstacle's own player-car test, so contact by anything else
 * gives no haptic pulse.
 */
#include "hazards/Wall.h"

#include "core/Tessam.h"
#include "hazards/Obstacle.h"
#include "platform/physics/Collision.h"

namespace QNGameplay {

void Wall::OnCollisionEnter(const skid::Collision& collision) {
    if (Obstacle::IsPlayersCar(collision)) QNCore::Tessam::TriggerHaptics(QNCore::HapticType::MEDIUM);
}

}  // namespace QNGameplay
