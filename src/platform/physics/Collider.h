#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace skid {

class PhysicsWorld;
class Rigidbody;

namespace detail {
struct ColliderEntry;
struct ColliderShape;
}  // namespace detail

// A shape on an object that the physics world collides with. It moves with the nearest enabled
// Rigidbody on its object or a parent; without one it is static, and code may still move it (the
// world picks up the new pose at its next step). A trigger collider reports overlaps
// (OnTriggerEnter/Stay/Exit) and pushes nothing. The shape follows the object's scale.
class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return m_isTrigger; }
    void SetTrigger(bool isTrigger);

    // Offset of the shape's centre from the object's origin, in the object's local units.
    const glm::vec3& GetCenter() const { return m_center; }
    void SetCenter(const glm::vec3& center);

    // Surface response: Coulomb friction coefficient and restitution in [0, 1].
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction);
    float GetBounciness() const { return m_bounciness; }
    void SetBounciness(float bounciness);

    // The body it moves with as of the world's last update; none when static or not in a world.
    Rigidbody* GetAttachedRigidbody() const;
    // The world it is registered with; none while disabled or when the engine has no world.
    PhysicsWorld* GetWorld() const { return m_world; }

    // Whether collisions with `other` are ignored (PhysicsWorld::IgnoreCollision sets it).
    bool IsIgnoring(const Collider& other) const;

    // Order of creation; the world reports contacts in this order.
    uint64_t GetId() const { return m_id; }

    void OnEnable() final;
    void OnDisable() final;

protected:
    Collider();
    // A property of the shape changed: the world rebuilds it before its next query or step.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    // The Bullet shape for the given world scale of the object, or none when there is nothing to
    // collide with (a mesh collider without a mesh).
    virtual std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const = 0;
    // Mesh colliders stay static whatever body is above them: Bullet moves no triangle meshes.
    virtual bool CanJoinBody() const { return true; }
    // Changes whenever what the shape is built from changes without the collider being told (the
    // mesh of a mesh filter); the world polls it each step.
    virtual uint64_t MeshRevision() const { return 0; }

    void SetIgnoring(Collider& other, bool ignore);

    PhysicsWorld* m_world = nullptr;
    detail::ColliderEntry* m_entry = nullptr;
    std::vector<ObjectRef<Collider>> m_ignored;
    glm::vec3 m_center{0.0f};
    float m_friction = 0.5f;
    float m_bounciness = 0.0f;
    uint64_t m_id;
    bool m_isTrigger = false;
};

}  // namespace skid
