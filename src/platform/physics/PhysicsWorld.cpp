/*
 * Steps a Bullet world for an engine, decides which colliders may touch and answers ray queries.
 * Setters and the two transform entry points change Bullet through Impl, which keeps an entry per
 * registered collider and body; Bullet objects point back at those entries through their user
 * pointers, and filters and rays use that to find the collider. Bullet remembers filter answers
 * with its pairs, so a changed rule marks entries for reinsertion and sets structureDirty for a
 * later flush. A step runs in a fixed order: notice changes, flush structure, sync poses, apply
 * pending input, simulate, write back, then gather and dispatch contacts.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsInternals.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace skid {

using detail::BodyEntry;
using detail::ColliderEntry;

namespace {

// A function-local static is built on first use, so the lookup works whatever order the program's
// globals are initialised in. The pointers are not owned: a world adds its pair when constructed
// and erases it when destroyed.
std::vector<std::pair<const Engine*, PhysicsWorld*>>& Worlds() {
    static std::vector<std::pair<const Engine*, PhysicsWorld*>> worlds;
    return worlds;
}

// Destruction may be requested on the component or on its whole object, and either counts. Pair
// filters and rays both ask this, so a doomed collider stops taking part while its entry still
// exists.
bool Dying(const Collider& collider) {
    return collider.IsDestroyRequested() || collider.GetGameObject().IsDestroyRequested();
}

// Decides, when the broadphase first sees two objects' boxes overlap, whether they may touch at all.
class PairFilter final : public btOverlapFilterCallback {
public:
    // Keeps a reference, so the Impl must outlive the filter; it does, because the Impl owns it.
    explicit PairFilter(const PhysicsWorld::Impl& world) : m_world(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        return m_world.ObjectsMayTouch(*static_cast<const btCollisionObject*>(a->m_clientObject),
                                       *static_cast<const btCollisionObject*>(b->m_clientObject));
    }

private:
    const PhysicsWorld::Impl& m_world;
};

// The same question for the colliders inside a body of several: Bullet asks it per pair of child
// shapes, whose user pointers lead to their colliders.
bool ChildShapesMayTouch(const btCollisionShape* a, const btCollisionShape* b) {
    auto* first = static_cast<const ColliderEntry*>(a->getUserPointer());
    auto* second = static_cast<const ColliderEntry*>(b->getUserPointer());
    // A shape with no entry attached has no rule to consult, so the pair goes ahead.
    if (!first || !second) return true;
    return first->world->PairAllowed(*first->collider, *second->collider);
}

// Smooths contacts on the inner edges of a triangle mesh, so a car rolling over the seam between
// two flat triangles is not kicked up by the edge. Bullet corrects only the mesh on the second side
// of a contact; when the mesh is on the first side the point is turned round for the correction.
bool AdjustMeshEdgeContact(btManifoldPoint& point, const btCollisionObjectWrapper* first, int partFirst,
                           int indexFirst, const btCollisionObjectWrapper* second, int partSecond,
                           int indexSecond) {
    // Bullet runs this hook just for objects flagged for custom material callbacks. The adjusting
    // function wants the triangle's object first, followed by the other one, hence the exchanged
    // arguments here.
    if (second->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        btAdjustInternalEdgeContacts(point, second, first, partSecond, indexSecond);
    } else if (first->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
        auto turn = [&] {
            std::swap(point.m_localPointA, point.m_localPointB);
            std::swap(point.m_positionWorldOnA, point.m_positionWorldOnB);
            point.m_normalWorldOnB = -point.m_normalWorldOnB;
        };
        // Turning is its own inverse: the first call presents the mesh as the second side, and the
        // second call restores the original sides while keeping the correction. Dropping the
        // second call would leave the normal pointing the wrong way for the solver.
        turn();
        btAdjustInternalEdgeContacts(point, first, second, partFirst, indexFirst);
        turn();
    }
    return true;
}

}  // namespace

// Bullet's parts hold raw pointers to the parts they are given, so they are created from the
// configuration upwards. The member declaration order matters too: both configurations are
// declared before the dispatcher and so are destroyed after it, which keeps the borrowed create
// functions valid for as long as it lives.
PhysicsWorld::Impl::Impl(Engine& owner) : engine(owner) {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    // A box meeting another box or a mesh's triangle flat gets several contact points in its first
    // step, not one it would tip about. Other pairs (a barrel's cylinder, a cone, a sphere) get
    // Bullet's plain contact: their perturbed runs cost more than the manifold gains over a step or
    // two. The second configuration lends its perturbing algorithms only; its pools are never drawn
    // on.
    btDefaultCollisionConstructionInfo lender;
    // Pools of one element spare the memory of the default sizes, which would sit unused.
    lender.m_defaultMaxPersistentManifoldPoolSize = 1;
    lender.m_defaultMaxCollisionAlgorithmPoolSize = 1;
    boxConfiguration = std::make_unique<btDefaultCollisionConfiguration>(lender);
    // The first 3 is the number of perturbed runs, the second the threshold: the convex algorithm
    // makes the extra runs while a manifold has fewer than three points.
    boxConfiguration->setConvexConvexMultipointIterations(3, 3);
    // The dispatcher's table is indexed by first and second shape type, so box against triangle
    // and triangle against box need separate registrations.
    for (auto [first, second] : {std::pair{BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE},
                                 std::pair{BOX_SHAPE_PROXYTYPE, TRIANGLE_SHAPE_PROXYTYPE},
                                 std::pair{TRIANGLE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE}})
        dispatcher->registerCollisionCreateFunc(
            first, second, boxConfiguration->getCollisionAlgorithmCreateFunc(first, second));
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    world->setGravity(detail::ToBt(gravity));
    pairFilter = std::make_unique<PairFilter>(*this);
    world->getPairCache()->setOverlapFilterCallback(pairFilter.get());
    // All bits set means that layers collide with one another until SetLayerCollision clears a
    // bit.
    std::fill(std::begin(layerMasks), std::end(layerMasks), ALL_LAYERS);
}

// Bullet objects are taken out while the world still exists. The components are not owned here and
// may live on, so their back pointers are cleared to keep them from reaching a destroyed world or
// entry.
PhysicsWorld::Impl::~Impl() {
    for (auto& body : bodies) {
        TearDownBody(*body);
        body->rigidbody->m_world = nullptr;
        body->rigidbody->m_entry = nullptr;
    }
    for (auto& entry : colliders) {
        RemoveStandalone(*entry);
        entry->collider->m_world = nullptr;
        entry->collider->m_entry = nullptr;
    }
    colliders.clear();
    bodies.clear();
    // Reset by hand because pairFilter is declared after the world and would otherwise be
    // destroyed first, leaving the pair cache with a dangling callback during the world's own
    // teardown.
    world.reset();
}

PhysicsWorld::PhysicsWorld(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>(engine)) {
    // These hooks are Bullet's globals; every world installs the same ones.
    gCompoundChildShapePairCallback = ChildShapesMayTouch;
    gCompoundCompoundChildShapePairCallback = ChildShapesMayTouch;
    gContactAddedCallback = AdjustMeshEdgeContact;

    auto& worlds = Worlds();
    // Keeps one entry per engine: a newer world for the same engine replaces the earlier one in
    // the lookup.
    std::erase_if(worlds, [&](const auto& entry) { return entry.first == &engine; });
    worlds.emplace_back(&engine, this);
    engine.SetPhysics(this);

    // Components enabled before this world existed are picked up here; disabled ones are passed
    // over.
    Scene& scene = engine.GetScene();
    for (Rigidbody* body : scene.FindObjectsOfType<Rigidbody>())
        if (body->IsActiveAndEnabled()) Register(*body);
    for (Collider* collider : scene.FindObjectsOfType<Collider>())
        if (collider->IsActiveAndEnabled()) Register(*collider);
}

// The engine and the registry let go before the Impl is destroyed, so a lookup made during
// teardown cannot return this half-destroyed world.
PhysicsWorld::~PhysicsWorld() {
    m_engine.SetPhysics(nullptr);
    std::erase_if(Worlds(), [&](const auto& entry) { return entry.second == this; });
    m_impl.reset();
}

PhysicsWorld* PhysicsWorld::Of(const Engine& engine) {
    for (const auto& [owner, world] : Worlds())
        if (owner == &engine) return world;
    return nullptr;
}

PhysicsWorld* PhysicsWorld::Current() {
    Engine* engine = Engine::Current();
    return engine ? Of(*engine) : nullptr;
}

void PhysicsWorld::Register(Collider& collider) {
    // Makes registration idempotent: a second call, or a call from another world, leaves the
    // existing entry alone.
    if (collider.m_world) return;
    collider.m_world = this;
    m_impl->RegisterCollider(collider);
}
void PhysicsWorld::Unregister(Collider& collider) {
    m_impl->UnregisterCollider(collider);
}
void PhysicsWorld::Register(Rigidbody& body) {
    if (body.m_world) return;
    body.m_world = this;
    m_impl->RegisterBody(body);
}
void PhysicsWorld::Unregister(Rigidbody& body) {
    m_impl->UnregisterBody(body);
}

glm::vec3 PhysicsWorld::GetGravity() const {
    return m_impl->gravity;
}

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
    // A single NaN or infinite component would spread into the velocities of the bodies it
    // accelerates, so the whole vector is refused and the previous gravity stays.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) return;
    m_impl->gravity = gravity;
    m_impl->world->setGravity(detail::ToBt(gravity));
}

void PhysicsWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    auto valid = [](int layer) { return layer >= 0 && layer < GameObject::LAYER_COUNT; };
    if (!valid(layerA) || !valid(layerB)) {
        Log::Error("layer collision {} / {}: layers are 0..{}", layerA, layerB, GameObject::LAYER_COUNT - 1);
        return;
    }
    // Leaving early matters because a real change makes all the colliders look for their pairs
    // again.
    if (GetLayerCollision(layerA, layerB) == collide) return;
    // The matrix is kept symmetric by setting both halves. For layers 2 and 5, bit 5 of row 2 and
    // bit 2 of row 5 change together, so a reader may look up either row.
    auto set = [&](int row, int column) {
        if (collide)
            m_impl->layerMasks[row] |= 1u << column;
        else
            m_impl->layerMasks[row] &= ~(1u << column);
    };
    set(layerA, layerB);
    set(layerB, layerA);
    // Pairs already in Bullet's cache were filtered under the old mask, so the new one would not
    // reach them without reinsertion. The work itself is deferred, and several changes in a row
    // can share one flush.
    for (auto& entry : m_impl->colliders) entry->reinsert = true;
    m_impl->structureDirty = true;
}

bool PhysicsWorld::GetLayerCollision(int layerA, int layerB) const {
    // An invalid layer reads as not colliding, which also keeps the index and the shift in range.
    if (layerA < 0 || layerA >= GameObject::LAYER_COUNT || layerB < 0 || layerB >= GameObject::LAYER_COUNT)
        return false;
    return (m_impl->layerMasks[layerA] >> layerB) & 1u;
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    // Both directions are written together below, so asking one side is enough to tell that
    // nothing would change.
    if (&a == &b || a.IsIgnoring(b) == ignore) return;
    a.SetIgnoring(b, ignore);
    b.SetIgnoring(a, ignore);
    // Bullet filters a pair once, when it first appears: let both find their pairs afresh.
    for (Collider* side : {&a, &b}) {
        // A collider without an entry has no Bullet pairs to refresh. Its ignore setting is stored
        // on the component, and PairAllowed reads it once the collider does take part.
        if (!side->m_entry) continue;
        side->m_entry->reinsert = true;
        // The flag is raised on the world that holds the entry, which need not be the one this was
        // called on.
        side->m_entry->world->structureDirty = true;
    }
}

void PhysicsWorld::Simulate(float step) {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // steps.
    if (!(step > 0.0f) || !std::isfinite(step)) return;
    Impl& impl = *m_impl;
    // Changes are noticed first so the flush can act on them, and poses are synced after it
    // because rebuilding may replace the Bullet objects they go to.
    impl.NoticeChanges();
    impl.FlushStructure();
    impl.SyncPoses(step);
    impl.ApplyPending(step);
    // One step of exactly `step` seconds: with no substeps Bullet neither accumulates nor
    // interpolates, so what happens depends on this step alone.
    impl.world->stepSimulation(step, 0, step);
    // Contact callbacks come last, after stepSimulation has returned and results are written back,
    // so user code does not run in the middle of Bullet's step.
    impl.WriteBack();
    impl.GatherContacts();
    impl.DispatchContacts();
}

// Brings Bullet up to date without advancing time, hence the zero step. Raycast on its own calls
// just FlushStructure, so this is the call to make when a ray must see transforms moved since the
// last step.
void PhysicsWorld::SyncTransforms() {
    m_impl->NoticeChanges();
    m_impl->FlushStructure();
    m_impl->SyncPoses(0.0f);
}

int PhysicsWorld::CollisionObjectCount() const {
    // Counts Bullet objects, not colliders: a body with three solid colliders in its compound
    // counts once.
    return m_impl->world->getNumCollisionObjects();
}

// --- filters ---

bool PhysicsWorld::Impl::PairAllowed(const Collider& a, const Collider& b) const {
    if (Dying(a) || Dying(b)) return false;
    const int layerA = a.GetGameObject().GetLayer();
    const int layerB = b.GetGameObject().GetLayer();
    if (!((layerMasks[layerA] >> layerB) & 1u)) return false;
    // Asking `a` alone suffices because IgnoreCollision records the setting on both sides.
    return !a.IsIgnoring(b);
}

// Finds the collider behind a Bullet object. The child index matters for a compound body, where
// `solids` must stay in the same order as the compound's children: with three solids, child 2
// gives solids[2], while -1 or 3 falls back to solids[0]. A body without solids gives null, so
// callers must check.
ColliderEntry* PhysicsWorld::Impl::EntryFor(const btCollisionObject& object, int childIndex) {
    if (object.getUserIndex() == detail::KIND_COLLIDER)
        return static_cast<ColliderEntry*>(object.getUserPointer());
    if (object.getUserIndex() != detail::KIND_BODY) return nullptr;
    auto* body = static_cast<BodyEntry*>(object.getUserPointer());
    if (body->solids.empty()) return nullptr;
    if (body->compound && childIndex >= 0 && static_cast<size_t>(childIndex) < body->solids.size())
        return body->solids[static_cast<size_t>(childIndex)];
    return body->solids.front();
}

bool PhysicsWorld::Impl::ObjectsMayTouch(const btCollisionObject& first,
                                         const btCollisionObject& second) const {
    auto bodyOf = [](const btCollisionObject& o) {
        return o.getUserIndex() == detail::KIND_BODY ? static_cast<BodyEntry*>(o.getUserPointer()) : nullptr;
    };
    auto colliderOf = [](const btCollisionObject& o) {
        return o.getUserIndex() == detail::KIND_COLLIDER ? static_cast<ColliderEntry*>(o.getUserPointer())
                                                         : nullptr;
    };
    // A body is one broadphase object, so a single permitted collider is enough to let the pair
    // through. The finer choice between children falls to ChildShapesMayTouch, which is asked per
    // child shape.
    auto anySolidAllowed = [&](const BodyEntry& body, const Collider& other) {
        return std::any_of(body.solids.begin(), body.solids.end(),
                           [&](const ColliderEntry* solid) { return PairAllowed(*solid->collider, other); });
    };
    BodyEntry* bodyA = bodyOf(first);
    BodyEntry* bodyB = bodyOf(second);
    ColliderEntry* aloneA = colliderOf(first);
    ColliderEntry* aloneB = colliderOf(second);

    if (bodyA && bodyB) {
        // Two bodies that are both kinematic cannot push each other, so their pair is not created.
        if (!bodyA->IsDynamic() && !bodyB->IsDynamic()) return false;
        return std::any_of(bodyB->solids.begin(), bodyB->solids.end(), [&](const ColliderEntry* solid) {
            return anySolidAllowed(*bodyA, *solid->collider);
        });
    }
    // Puts the body in A and the lone collider in B, so the mixed case is written once whichever
    // order Bullet passes them in.
    if (bodyB && aloneA) {
        std::swap(bodyA, bodyB);
        std::swap(aloneA, aloneB);
    }
    if (bodyA && aloneB) {
        // A trigger riding along with this body would otherwise overlap it permanently.
        if (aloneB->owner == bodyA) return false;
        // A mesh collider stays static even under a body, and must not hold that body fast.
        if (!aloneB->collider->CanJoinBody() &&
            aloneB->collider->GetTransform().IsChildOf(bodyA->rigidbody->GetTransform()))
            return false;
        // A solid lone collider against a kinematic body has nothing to solve. Triggers get past
        // this test, so a kinematic body can still set them off.
        if (!aloneB->collider->IsTrigger() && !bodyA->IsDynamic()) return false;
        return anySolidAllowed(*bodyA, *aloneB->collider);
    }
    if (aloneA && aloneB) {
        // Standing alone are static colliders, mesh colliders and triggers: only a trigger that
        // one body or another carries can meet anything here.
        if (aloneA->owner == aloneB->owner) return false;
        if (!aloneA->collider->IsTrigger() && !aloneB->collider->IsTrigger()) return false;
        return PairAllowed(*aloneA->collider, *aloneB->collider);
    }
    return false;
}

// --- queries ---

namespace {

// Keeps the nearest accepted hit of a ray. The same test is applied twice: coarsely to a whole
// Bullet object before its shape is tested, then exactly to the collider that was hit, because a
// body can mix accepted and rejected colliders.
class RayQuery final : public btCollisionWorld::RayResultCallback {
public:
    RayQuery(uint32_t layerMask, const GameObject* caster, TriggerQuery triggers)
        : m_layerMask(layerMask), m_caster(caster), m_triggers(triggers) {}

    bool Accepts(const ColliderEntry& entry) const {
        const Collider& collider = *entry.collider;
        if (Dying(collider)) return false;
        if (!((m_layerMask >> collider.GetGameObject().GetLayer()) & 1u)) return false;
        if (collider.IsTrigger() && m_triggers == TriggerQuery::IGNORE) return false;
        // The caster is left out in two ways: by hierarchy, for colliders below it, and by owner,
        // for colliders that move with the caster's own body.
        if (m_caster) {
            if (collider.GetTransform().IsChildOf(m_caster->GetTransform())) return false;
            if (entry.owner && &entry.owner->rigidbody->GetGameObject() == m_caster) return false;
        }
        return true;
    }

    // Replaces Bullet's group and mask test, so layers are judged by the game objects' own layer
    // numbers.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto& object = *static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (object.getUserIndex() == detail::KIND_COLLIDER)
            return Accepts(*static_cast<const ColliderEntry*>(object.getUserPointer()));
        if (object.getUserIndex() != detail::KIND_BODY) return false;
        const auto& body = *static_cast<const BodyEntry*>(object.getUserPointer());
        return std::any_of(body.solids.begin(), body.solids.end(),
                           [&](const ColliderEntry* solid) { return Accepts(*solid); });
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        // Inside a body of several colliders Bullet names the child hit by its index.
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
        ColliderEntry* entry = PhysicsWorld::Impl::EntryFor(*result.m_collisionObject, child);
        // A collider that is skipped leaves the ray as long as it was, so farther ones still count.
        if (!entry || !Accepts(*entry)) return m_closestHitFraction;
        // Shortening the fraction makes Bullet discard anything farther, so later calls can only
        // bring nearer hits and the last one accepted is the closest.
        m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        m_hit = entry;
        // Bullet reports some normals in the object's local space; these are rotated by its basis
        // so m_normal is in world space either way.
        m_normal = normalInWorldSpace
                       ? result.m_hitNormalLocal
                       : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        return result.m_hitFraction;
    }

    ColliderEntry* m_hit = nullptr;
    btVector3 m_normal{0, 0, 0};

private:
    uint32_t m_layerMask;
    const GameObject* m_caster;
    TriggerQuery m_triggers;
};

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                           uint32_t layerMask, RaycastHit& hit, const GameObject* caster,
                           TriggerQuery triggers) {
    const float length = glm::length(direction);
    // The length test turns away zero and NaN directions before the division below. On each false
    // return `hit` is left untouched.
    if (!(length > 1e-12f) || !std::isfinite(length) || !(maxDistance > 0.0f)) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    // Capping the length keeps the end point manageable when the caller passes a huge or infinite
    // distance.
    const float distance = std::min(maxDistance, MAX_RAY_DISTANCE);
    const glm::vec3 unit = direction / length;

    // Pending structural changes are applied first, so the ray does not meet shapes that are due
    // to be rebuilt.
    m_impl->FlushStructure();
    const btVector3 from = detail::ToBt(origin);
    const btVector3 to = detail::ToBt(origin + unit * distance);
    RayQuery query(layerMask, caster, triggers);
    m_impl->world->rayTest(from, to, query);
    if (!query.m_hit) return false;

    Collider& collider = *query.m_hit->collider;
    // The fraction runs along the capped ray, not the caller's direction vector: direction (0, 0,
    // 4) with maxDistance 20 casts 20 units along z, and a fraction of 0.25 gives a distance of 5.
    hit.distance = query.m_closestHitFraction * distance;
    hit.point = origin + unit * hit.distance;
    hit.normal = Mathf::SafeNormalize(detail::ToGlm(query.m_normal));
    hit.collider = &collider;
    // Null when no body carries the collider, so callers must check before using it.
    hit.rigidbody = query.m_hit->owner ? query.m_hit->owner->rigidbody : nullptr;
    hit.gameObject = &collider.GetGameObject();
    return true;
}

}  // namespace skid
