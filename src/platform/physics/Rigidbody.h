#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace skid {

class PhysicsWorld;

namespace detail {
struct BodyEntry;
}

// How AddForce and AddTorque treat their vector.
enum class ForceMode {
    FORCE,            // newtons (newton metres), spread over the next step
    ACCELERATION,     // metres per second squared (radians per second squared), whatever the mass
    IMPULSE,          // newton seconds, applied at once at the next step
    VELOCITY_CHANGE,  // metres per second (radians per second), whatever the mass
};

// Axes the body may not move along or turn about (world axes). Combine with |.
enum RigidbodyConstraints : uint32_t {
    FREEZE_NONE = 0,
    FREEZE_POSITION_X = 1u << 1,
    FREEZE_POSITION_Y = 1u << 2,
    FREEZE_POSITION_Z = 1u << 3,
    FREEZE_ROTATION_X = 1u << 4,
    FREEZE_ROTATION_Y = 1u << 5,
    FREEZE_ROTATION_Z = 1u << 6,
    FREEZE_POSITION = FREEZE_POSITION_X | FREEZE_POSITION_Y | FREEZE_POSITION_Z,
    FREEZE_ROTATION = FREEZE_ROTATION_X | FREEZE_ROTATION_Y | FREEZE_ROTATION_Z,
    FREEZE_ALL = FREEZE_POSITION | FREEZE_ROTATION,
};

// Makes its object a simulated body: the colliders on it and on its children (those without a
// body of their own) move with it. Its origin is the object's origin and it is the centre of mass.
//
// Each fixed step the world reads the object's transform (a body moved by code is moved there),
// applies what was added since the last step, steps, and writes the new pose back to the
// transform. Forces and impulses added in a frame update wait for the next fixed step, apply to
// it alone and are cleared after it. Drag slows the body by 1 / (1 + drag * step) each step.
//
// A kinematic body is moved only by its transform, which it follows each step; it pushes dynamic
// bodies out of its way and nothing pushes it.
//
// A body whose only collider sits centred on its own object, moving more than a twentieth of its
// smallest size in a step, is swept along its path: a fast car neither passes through a thin wall
// nor sinks into the track on landing. Bodies made of several or offset colliders are not swept.
class Rigidbody final : public Component {
public:
    // Kilograms; values at or below zero are taken as the smallest allowed.
    float GetMass() const { return m_mass; }
    void SetMass(float mass);
    // Per second; 0 or more.
    float GetDrag() const { return m_drag; }
    void SetDrag(float drag);
    float GetAngularDrag() const { return m_angularDrag; }
    void SetAngularDrag(float drag);

    bool GetUseGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    bool IsKinematic() const { return m_isKinematic; }
    void SetKinematic(bool isKinematic);
    uint32_t GetConstraints() const { return m_constraints; }
    void SetConstraints(uint32_t constraints);

    // Metres per second, world axes. A kinematic body reports the speed it was moved at.
    glm::vec3 GetVelocity() const;
    void SetVelocity(const glm::vec3& velocity);
    // Radians per second about the world axes.
    glm::vec3 GetAngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);

    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::FORCE);
    // A force along the object's own axes, as they are now.
    void AddRelativeForce(const glm::vec3& force, ForceMode mode = ForceMode::FORCE);
    void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::FORCE);
    void AddRelativeTorque(const glm::vec3& torque, ForceMode mode = ForceMode::FORCE);

    // Whether the body may fall asleep once it has rested a while: props on the road do; a car,
    // which its driving model pushes every frame, must not. A sleeping body costs nothing per
    // step. A push, a velocity or property set by code, a move by code, a body running into it, or
    // a collider moved or taken away under it wakes it. Off by default.
    bool GetCanSleep() const { return m_canSleep; }
    void SetCanSleep(bool canSleep);
    bool IsSleeping() const;

    // Below these speeds (metres, radians per second) for SLEEP_SECONDS a body that may sleep does.
    static constexpr float SLEEP_LINEAR_SPEED = 0.1f;
    static constexpr float SLEEP_ANGULAR_SPEED = 0.1f;

    PhysicsWorld* GetWorld() const { return m_world; }

    void OnEnable() override;
    void OnDisable() override;

    static constexpr float MIN_MASS = 1e-7f;

private:
    friend class PhysicsWorld;

    // What was added since the last step, by how it is applied.
    struct Pending {
        glm::vec3 force{0.0f};           // newtons, accelerations already times mass
        glm::vec3 impulse{0.0f};         // newton seconds
        glm::vec3 velocityChange{0.0f};  // metres per second
        glm::vec3 torque{0.0f};
        glm::vec3 angularImpulse{0.0f};
        glm::vec3 angularAcceleration{0.0f};
        glm::vec3 angularVelocityChange{0.0f};
        bool operator==(const Pending&) const = default;
    };

    void Changed();
    void Wake();

    PhysicsWorld* m_world = nullptr;
    detail::BodyEntry* m_entry = nullptr;
    Pending m_pending;
    // Kept while the body is not in a world, and handed to it when it joins.
    glm::vec3 m_velocity{0.0f};
    glm::vec3 m_angularVelocity{0.0f};
    float m_mass = 1.0f;
    float m_drag = 0.0f;
    float m_angularDrag = 0.05f;
    uint32_t m_constraints = FREEZE_NONE;
    bool m_useGravity = true;
    bool m_isKinematic = false;
    bool m_canSleep = false;
};

}  // namespace skid
