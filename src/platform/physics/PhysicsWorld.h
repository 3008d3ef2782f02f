#pragma once

#include "platform/engine/Engine.h"
#include "platform/physics/Collision.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>

namespace skid {

class Collider;
class GameObject;
class Rigidbody;

// The Bullet world of one engine. Creating it attaches it to the engine (Engine::SetPhysics) and
// takes in the colliders and bodies already live; from then on they join and leave it as they are
// enabled and disabled. Declare it after its engine so it goes first: the world must not outlive
// the engine.
//
// Each Simulate is exactly one Bullet step of the given length (no substeps, no interpolation), so
// the same scene and inputs step the same way every time. A step: drop colliders and bodies being
// destroyed, rebuild changed shapes, read poses moved by code and kinematic targets, apply what was
// added to the bodies, record their velocities, step, write dynamic poses back to the transforms,
// then report contacts: OnCollisionEnter/Stay/Exit and OnTriggerEnter/Stay/Exit go to the enabled
// components of both objects (and of the object of the body a collider moves with), pair by pair
// in the order the colliders were created. A contact whose collider is disabled or destroyed in
// the meantime is dropped without an exit.
//
// Pairs that touch: a dynamic body with anything; a trigger with anything when one of the two has
// a body (kinematic ones too). Static with static, and kinematic with static or kinematic, do not.
class PhysicsWorld final : public PhysicsSimulation {
public:
    static constexpr uint32_t ALL_LAYERS = 0xffffffffu;
    // Rays longer than this (world units) are cut to it.
    static constexpr float MAX_RAY_DISTANCE = 100000.0f;
    // Surfaces this close count as touching (world units), so a resting body does not flicker
    // between enter and exit.
    static constexpr float CONTACT_OFFSET = 0.01f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world attached to an engine; none when it has none.
    static PhysicsWorld* Of(const Engine& engine);
    // The world of the current engine.
    static PhysicsWorld* Current();

    void Simulate(float step) override;

    // Metres per second squared; (0, -9.81, 0) by default.
    glm::vec3 GetGravity() const;
    void SetGravity(const glm::vec3& gravity);

    // Whether objects on these two layers collide (all pairs do by default); layers 0..31.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;
    // Stops (or resumes) collisions and trigger reports between two colliders, until either is
    // destroyed.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);

    // The nearest collider along the ray within maxDistance whose layer is in layerMask. Colliders
    // of `caster` (its own, its children's and its body's) are skipped. A zero direction or a
    // distance that is not positive finds nothing.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit& hit, const GameObject* caster = nullptr,
                 TriggerQuery triggers = TriggerQuery::IGNORE);

    // Rebuilds changed shapes and reads every pose moved by code now, rather than at the next step,
    // so a query sees them.
    void SyncTransforms();

    // Bullet objects in the world: one per body and one per collider that does not move with a
    // body. For tests and diagnostics.
    int CollisionObjectCount() const;

    // The Bullet side, shared by the physics sources (PhysicsInternals.h).
    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class MeshCollider;

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);

    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace skid
