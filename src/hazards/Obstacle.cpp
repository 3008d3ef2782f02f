#include "hazards/Obstacle.h"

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
    if (skid::Rigidbody* body = GetComponent<skid::Rigidbody>()) body->SetKinematic(false);
}

void Obstacle::OnCollisionEnter(const skid::Collision& collision) {
    // The car component will add its own check that the car is the player's; the tag marks it now.
    if (collision.tag != PLAYER_TAG) return;
    QNCore::Tessam::TriggerHaptics(m_type == Type::BARREL ? QNCore::HapticType::MEDIUM
                                                          : QNCore::HapticType::LIGHT);
}

}  // namespace QNGameplay
