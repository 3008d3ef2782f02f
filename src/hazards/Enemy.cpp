/*
 * Steers and drives a small vehicle by forces until a hard hit from a car kills it. While it is
 * driving, each update turns it to face the player's car, splits its velocity into forward and
 * sideways parts and pushes accordingly. A fatal contact changes the state, which stops the
 * steering for good, and starts a coroutine that ends in the burst and the object's removal.
 */
#include "hazards/Enemy.h"

#include "cars/Car.h"
#include "cars/IRaceControl.h"
#include "gameplay/CollisionLayers.h"
#include "gameplay/SceneInterface.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace QNGameplay {

glm::vec2 Enemy::DriveForces(const Tuning& tuning, float forwardSpeed, float sidewaysSpeed) {
    const float slide = std::fabs(sidewaysSpeed);
    float drive = forwardSpeed >= tuning.topSpeed ? 0.0f : tuning.force;
    if (slide > SLIDING_THRESHOLD) drive *= 0.5f;
    // With static grip 30 and sliding grip 10, a slide of 4 is held by 120 newtons but one of 6 by
    // only 60. At exactly the threshold the sliding grip applies while the drive is still whole.
    const float grip = slide < SLIDING_THRESHOLD ? tuning.sidewaysStaticGrip : tuning.sidewaysGrip;
    // The minus sign makes the sideways force act against the slide.
    return {-sidewaysSpeed * grip, drive};
}

void Enemy::OnStart() {
    m_rigidBody = GetComponent<skid::Rigidbody>();
    // A car set beforehand is kept. The lookup happens once, here, so a car the race gets later is
    // not picked up.
    if (!m_playerCar)
        if (const IRaceControl* race = SceneInterface<IRaceControl>::Find()) m_playerCar = race->GetCar();
    m_enemyState = EnemyState::DRIVING;
    if (GetEngine().GetRandom().Value() < HOP_CHANCE)
        if (skid::Rigidbody* body = m_rigidBody.Get())
            body->AddRelativeForce({0.0f, HOP_IMPULSE, 0.0f}, skid::ForceMode::IMPULSE);
}

void Enemy::OnUpdate() {
    if (m_enemyState != EnemyState::DRIVING) return;
    skid::Transform& transform = GetTransform();
    if (const Car* player = m_playerCar.Get()) {
        const glm::vec3 delta = player->GetTransform().GetPosition() - transform.GetPosition();
        glm::vec3 angles = transform.GetEulerAngles();
        // Gives the yaw with 0 along +z and 90 along +x: for a car at (30, 0, 30) from here,
        // atan2(30, -30) is 135 degrees, and less 90 that is 45. Pitch and roll stay as they were.
        angles.y = std::atan2(delta.z, -delta.x) * skid::Mathf::RAD2DEG - 90.0f;
        transform.SetEulerAngles(angles);
    }
    skid::Rigidbody* body = m_rigidBody.Get();
    if (!body) return;
    // Taken after the turn, so the speeds are measured along the new heading.
    const glm::vec3 local = transform.InverseTransformDirection(body->GetVelocity());
    m_forwardSpeed = local.z;
    m_sidewaysSpeed = local.x;
    m_slidingAmount = std::fabs(m_sidewaysSpeed);
    const glm::vec2 forces = DriveForces(m_tuning, m_forwardSpeed, m_sidewaysSpeed);
    if (forces.y != 0.0f) body->AddRelativeForce({0.0f, 0.0f, forces.y});
    if (forces.x != 0.0f) body->AddRelativeForce({forces.x, 0.0f, 0.0f});
}

void Enemy::OnCollisionEnter(const skid::Collision& collision) {
    if (m_enemyState != EnemyState::DRIVING || collision.layer != CollisionLayers::CAR_COLLIDER) return;
    if (!IsFatalHit(glm::length(collision.relativeVelocity))) return;
    // Later hits return at the state check above, so the dying sequence starts only once.
    m_enemyState = EnemyState::DYING;
    if (skid::Rigidbody* body = m_rigidBody.Get()) {
        body->SetConstraints(skid::FREEZE_NONE);
        body->AddRelativeForce({0.0f, DEATH_UP_IMPULSE, 0.0f}, skid::ForceMode::IMPULSE);
        body->AddTorque({DEATH_TORQUE_IMPULSE, 0.0f, DEATH_TORQUE_IMPULSE}, skid::ForceMode::IMPULSE);
    }
    StartCoroutine(DyingSequence());
}

skid::Coroutine Enemy::DyingSequence() {
    co_await skid::WaitSeconds{DYING_TIME};
    skid::Transform& transform = GetTransform();
    if (!m_burstEffect.empty())
        if (skid::GameObject* effect = GetScene().Instantiate(m_burstEffect, transform.GetParent()))
            effect->GetTransform().SetPositionAndRotation(transform.GetPosition(), transform.GetRotation());
    GetScene().Destroy(&GetGameObject());
}

}  // namespace QNGameplay
