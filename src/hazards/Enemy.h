#pragma once

#include "cars/Car.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace skid {
class Rigidbody;
}

namespace QNGameplay {

// A small physics vehicle that keeps turning towards the player's car and drives at it; a car
// hitting it hard enough throws it up, and a few seconds later it blows up.
class Enemy final : public skid::Component {
public:
    enum class EnemyState : int32_t { DRIVING = 0, DYING = 1 };

    // The designer's driving values.
    struct Tuning {
        float force = 0.0f;               // newtons forward
        float topSpeed = 0.0f;            // metres per second forward
        float sidewaysGrip = 0.0f;        // newtons per metre per second of slide, while sliding
        float sidewaysStaticGrip = 0.0f;  // the same below the sliding threshold
    };

    static constexpr float SLIDING_THRESHOLD = 5.0f;      // sideways metres per second
    static constexpr float HOP_CHANCE = 0.2f;             // of a hop when it appears
    static constexpr float HOP_IMPULSE = 50.0f;           // newton seconds, its own up
    static constexpr float SURVIVABLE_HIT_SPEED = 16.0f;  // metres per second; faster kills it
    static constexpr float DEATH_UP_IMPULSE = 32.0f;
    static constexpr float DEATH_TORQUE_IMPULSE = 50.0f;
    static constexpr float DYING_TIME = 5.3f;  // seconds from the hit to the blast

    void SetTuning(const Tuning& tuning) { m_tuning = tuning; }
    void SetBurstEffect(std::string templateName) { m_burstEffect = std::move(templateName); }
    void SetPlayerCar(Car* car) { m_playerCar = car; }
    Car* GetPlayerCar() const { return m_playerCar.Get(); }
    EnemyState GetState() const { return m_enemyState; }

    // Whether a contact at `relativeSpeed` kills it.
    static bool IsFatalHit(float relativeSpeed) { return relativeSpeed > SURVIVABLE_HIT_SPEED; }
    // The forces of one frame for a velocity of (forwardSpeed, sidewaysSpeed) in its own frame:
    // x across, z forward, in newtons.
    static glm::vec2 DriveForces(const Tuning& tuning, float forwardSpeed, float sidewaysSpeed);

    void OnStart() override;
    void OnUpdate() override;
    void OnCollisionEnter(const skid::Collision& collision) override;

private:
    skid::Coroutine DyingSequence();

    Tuning m_tuning;
    std::string m_burstEffect;
    skid::ObjectRef<Car> m_playerCar;
    skid::ObjectRef<skid::Rigidbody> m_rigidBody;
    float m_forwardSpeed = 0.0f;
    float m_sidewaysSpeed = 0.0f;
    float m_slidingAmount = 0.0f;
    EnemyState m_enemyState = EnemyState::DRIVING;
};

}  // namespace QNGameplay
