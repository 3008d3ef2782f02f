#pragma once

// The physics world's own bookkeeping, shared by the physics sources only: nothing outside
// platform/physics includes this or sees a Bullet type.

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

namespace skid {
namespace detail {

// What a Bullet collision object's user pointer points to, told apart by its user index.
constexpr int KIND_BODY = 1;
constexpr int KIND_COLLIDER = 2;

inline btVector3 ToBt(const glm::vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return glm::vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const glm::quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return glm::quat(q.w(), q.x(), q.y(), q.z());
}

// Bullet's per-axis factors for a body's freeze constraints: 0 on a frozen axis.
inline btVector3 LinearFactor(uint32_t constraints) {
    return btVector3(constraints & FREEZE_POSITION_X ? 0 : 1, constraints & FREEZE_POSITION_Y ? 0 : 1,
                     constraints & FREEZE_POSITION_Z ? 0 : 1);
}
inline btVector3 AngularFactor(uint32_t constraints) {
    return btVector3(constraints & FREEZE_ROTATION_X ? 0 : 1, constraints & FREEZE_ROTATION_Y ? 0 : 1,
                     constraints & FREEZE_ROTATION_Z ? 0 : 1);
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool operator==(const Pose&) const = default;
    btTransform ToBt() const { return btTransform(detail::ToBt(rotation), detail::ToBt(position)); }
};

// A collider's Bullet shape with whatever it needs kept alive (a mesh shape holds its triangles).
struct ColliderShape {
    virtual ~ColliderShape() = default;
    btCollisionShape* shape = nullptr;
};

template <typename T>
struct OwnedShape final : ColliderShape {
    explicit OwnedShape(std::unique_ptr<T> made) : owned(std::move(made)) { shape = owned.get(); }
    std::unique_ptr<T> owned;
};

struct BodyEntry;

struct ColliderEntry {
    Collider* collider = nullptr;
    PhysicsWorld::Impl* world = nullptr;
    BodyEntry* owner = nullptr;  // the body it moves with (or, for a trigger, rides along with)
    std::unique_ptr<ColliderShape> shape;
    std::unique_ptr<btCollisionObject> object;  // when it is not part of a body's shape
    Pose pose;                                  // as last given to Bullet
    glm::vec3 scale{1.0f};                      // the object's world scale the shape was built for
    int layer = 0;
    uint64_t meshRevision = 0;
    const Transform* parent = nullptr;  // its object's parent when its body was last looked for
    bool dirty = true;                  // the shape or the way it joins the world must be rebuilt
    bool reinsert = false;              // its pairs must be found afresh (a filter changed)
};

struct BodyEntry {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;     // when it has several colliders or offset ones
    std::unique_ptr<btEmptyShape> empty;           // when it has none
    std::unique_ptr<btDefaultMotionState> motion;  // kinematic bodies are moved through it
    std::vector<ColliderEntry*> solids;            // its solid colliders, in child order
    Pose pose;                                     // as last read from or written to the transform
    int layer = 0;
    glm::vec3 velocityBeforeStep{0.0f};
    glm::vec3 kinematicVelocity{0.0f};
    bool dirty = true;
    bool reinsert = false;

    bool IsDynamic() const { return body && !rigidbody->IsKinematic(); }
};

enum class ContactPhase { ENTER, STAY, EXIT };

struct PairKey {
    uint64_t first = 0;
    uint64_t second = 0;
    auto operator<=>(const PairKey&) const = default;
};

// Two colliders in touch during a step; `a` is the one created first. Its contact points are
// `firstPoint` to `firstPoint + pointCount` of the step's point table.
struct TrackedPair {
    PairKey key;
    ObjectRef<Collider> a;
    ObjectRef<Collider> b;
    bool trigger = false;
    glm::vec3 velocityA{0.0f};  // before the solver, metres per second
    glm::vec3 velocityB{0.0f};
    glm::vec3 impulseOnA{0.0f};
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
};

// One manifold point of a step, before the points are grouped by pair.
struct RawContact {
    PairKey key;
    ColliderEntry* a = nullptr;
    ColliderEntry* b = nullptr;
    bool trigger = false;
    ContactPoint onA;
    float impulse = 0.0f;
};

}  // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(Engine& engine);
    ~Impl();

    // Structure (PhysicsBodies.cpp).
    void RegisterCollider(Collider& collider);
    void UnregisterCollider(Collider& collider);
    void RegisterBody(Rigidbody& rigidbody);
    void UnregisterBody(Rigidbody& rigidbody);
    void FlushStructure();
    void DropDying();
    void ResolveOwners();
    detail::BodyEntry* FindOwner(const Collider& collider) const;
    void TearDownBody(detail::BodyEntry& body);
    void BuildBody(detail::BodyEntry& body);
    void RemoveStandalone(detail::ColliderEntry& entry);
    void BuildStandalone(detail::ColliderEntry& entry);
    void Reinsert();
    void NoticeChanges();
    void SyncPoses(float step);
    void ApplyPending(float step);
    void WriteBack();
    // Wakes the sleeping bodies whose bounds meet this object's (a collider moved or taken away
    // under them).
    void WakeAround(const btCollisionObject& object);
    bool InBody(const detail::ColliderEntry& entry) const;
    bool WantsBody(const detail::ColliderEntry& entry) const;

    // Filters (PhysicsWorld.cpp).
    bool PairAllowed(const Collider& a, const Collider& b) const;
    bool ObjectsMayTouch(const btCollisionObject& a, const btCollisionObject& b) const;
    static detail::ColliderEntry* EntryFor(const btCollisionObject& object, int childIndex);

    // Contacts (PhysicsContacts.cpp).
    void GatherContacts();
    void DispatchContacts();
    void Deliver(const detail::TrackedPair& pair, detail::ContactPhase phase);
    static bool Listened(const detail::ColliderEntry& entry, bool trigger);
    static bool HasPair(const std::vector<detail::TrackedPair>& pairs, const detail::PairKey& key);
    void ForgetContacts(uint64_t colliderId);
    glm::vec3 VelocityOf(const detail::ColliderEntry& entry) const;

    Engine& engine;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btDefaultCollisionConfiguration> boxConfiguration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> pairFilter;

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    uint32_t layerMasks[GameObject::LAYER_COUNT];
    std::vector<std::unique_ptr<detail::ColliderEntry>> colliders;  // in registration order
    std::vector<std::unique_ptr<detail::BodyEntry>> bodies;
    bool ownersDirty = true;
    bool structureDirty = true;

    // Flat tables sorted by key, kept with their capacity from step to step.
    std::vector<detail::TrackedPair> previousPairs;
    std::vector<detail::TrackedPair> currentPairs;
    std::vector<detail::RawContact> rawContacts;
    std::vector<ContactPoint> currentPoints;
    // The callbacks' arguments, filled in place for each report.
    Collision reportA;
    Collision reportB;
    std::vector<uint64_t> forgottenDuringDispatch;
    bool dispatching = false;
};

}  // namespace skid
