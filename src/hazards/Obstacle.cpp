/*
 * Keeps a placed obstacle's free body kinematic for a frame and then frees it, unless it has
 * become a mover, and gives haptics when the player's car hits it.
 */
#include "hazards/Obstacle.h"

#include "cars/Car.h"
#include "core/Tessam.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace QNGameplay {

void Obstacle::OnCreate() {
    m_body = GetComponent<skid::Rigidbody>();
    // A body the designer made kinematic stays so; only a free body is released again.
    if (m_body && !m_body->IsKinematic()) {
        m_body->SetKinematic(true);
        StartCoroutine(ReleaseBodyNextFrame());
    }
}

skid::Coroutine Obstacle::ReleaseBodyNextFrame() {
    co_await skid::NextFrame{};
    // Checked after the wait, so a SetMover call made in the creation frame still prevents the
    // release.
    if (m_mover) co_return;
    if (skid::Rigidbody* body = GetComponent<skid::Rigidbody>()) body->SetKinematic(false);
}

void Obstacle::SetMover(bool mover) {
    m_mover = mover;
    // Looked up afresh, so a body added after OnCreate is held too; passing false does not release
    // the body.
    if (skid::Rigidbody* body = GetComponent<skid::Rigidbody>(); body && mover) body->SetKinematic(true);
}

bool Obstacle::IsPlayersCar(const skid::Collision& collision) {
    const Car* car = collision.gameObject ? collision.gameObject->GetComponentInParent<Car>() : nullptr;
    return car && car->IsPlayer();
}

void Obstacle::OnCollisionEnter(const skid::Collision& collision) {
    if (!IsPlayersCar(collision)) return;
    QNCore::Tessam::TriggerHaptics(m_type == Type::BARREL ? QNCore::HapticType::MEDIUM
                                                          : QNCore::HapticType::LIGHT);
}

}  // namespace QNGameplay
