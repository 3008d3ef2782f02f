// How colliders and bodies join the Bullet world and follow their transforms.

#include "platform/log/Log.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace skid {

using detail::BodyEntry;
using detail::ColliderEntry;
using detail::Pose;

namespace {

// Destruction is only a request at first. Checking both the component and its object catches a
// collider whose whole object was destroyed, as well as one removed on its own.
bool Dying(const Component& component) {
    return component.IsDestroyRequested() || component.GetGameObject().IsDestroyRequested();
}

glm::vec3 WorldScale(const Component& component) {
    return component.GetTransform().GetLossyScale();
}

Pose ObjectPose(const Component& component) {
    const Transform& transform = component.GetTransform();
    return {transform.GetPosition(), transform.GetRotation()};
}

// Where the collider's shape sits: its object's pose moved by the (scaled) centre offset.
Pose ShapePose(const Collider& collider, const glm::vec3& scale) {
    Pose pose = ObjectPose(collider);
    // The offset is scaled before it is rotated, because it is given in the object's own axes.
    // With a centre of (0, 1, 0), a scale of (1, 2, 1) and an unrotated object at height 3, the
    // shape sits at height 5.
    pose.position += pose.rotation * (collider.GetCenter() * scale);
    return pose;
}

}  // namespace

// --- registration ---

void PhysicsWorld::Impl::RegisterCollider(Collider& collider) {
    // The entry lives behind a unique_ptr, so its address stays put when the vector grows. The
    // component, the bodies' lists of solids and Bullet's user pointers all hold it raw.
    auto entry = std::make_unique<ColliderEntry>();
    entry->collider = &collider;
    entry->world = this;
    collider.m_entry = entry.get();
    colliders.push_back(std::move(entry));
    // Nothing is added to Bullet here. The flags leave finding the owner and building the shape to
    // the next FlushStructure.
    ownersDirty = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::UnregisterCollider(Collider& collider) {
    ColliderEntry* entry = collider.m_entry;
    if (!entry) return;
    // Its shape may be a child of its body's shape: take the body out of the world before the
    // shape goes, and build it again without it later.
    if (InBody(*entry)) TearDownBody(*entry->owner);
    // A body that loses a collider must be rebuilt, since its shape and inertia were worked out
    // with it. A trigger's owner is marked as well, although the trigger was never among its
    // solids.
    if (entry->owner) {
        entry->owner->dirty = true;
        std::erase(entry->owner->solids, entry);
    }
    // By now the entry is in no body's list, so this also frees the shape.
    RemoveStandalone(*entry);
    ForgetContacts(collider.GetId());
    collider.m_entry = nullptr;
    collider.m_world = nullptr;
    // This frees the entry, so it comes after the body, the contact records and the component have
    // let go of it.
    std::erase_if(colliders, [&](const auto& owned) { return owned.get() == entry; });
    structureDirty = true;
}

void PhysicsWorld::Impl::RegisterBody(Rigidbody& rigidbody) {
    auto entry = std::make_unique<BodyEntry>();
    entry->rigidbody = &rigidbody;
    rigidbody.m_entry = entry.get();
    bodies.push_back(std::move(entry));
    // Colliders registered earlier may sit on this object or below it, so the owners are looked up
    // again.
    ownersDirty = true;
    structureDirty = true;
}

void PhysicsWorld::Impl::UnregisterBody(Rigidbody& rigidbody) {
    BodyEntry* entry = rigidbody.m_entry;
    if (!entry) return;
    // Comes first, while the component is still linked: it saves the velocities into the rigidbody
    // and frees everything built for the entry.
    TearDownBody(*entry);
    // No collider may keep a pointer to the entry erased below. Marked dirty and without an owner,
    // each one either finds another body further up the hierarchy in ResolveOwners or is built as
    // an object of its own.
    for (auto& collider : colliders)
        if (collider->owner == entry) {
            collider->owner = nullptr;
            collider->dirty = true;
        }
    rigidbody.m_entry = nullptr;
    rigidbody.m_world = nullptr;
    std::erase_if(bodies, [&](const auto& owned) { return owned.get() == entry; });
    ownersDirty = true;
    structureDirty = true;
}

// --- structure ---

bool PhysicsWorld::Impl::WantsBody(const ColliderEntry& entry) const {
    // This tells where a collider belongs, while InBody tells where it is now. The two differ
    // between a change and the rebuild that follows. A trigger keeps its owner but gets an object
    // of its own.
    return entry.owner && !entry.collider->IsTrigger() && entry.collider->CanJoinBody();
}

// True only while a built body holds the entry's shape. TearDownBody empties the list, so from
// then on the shape may be freed.
bool PhysicsWorld::Impl::InBody(const ColliderEntry& entry) const {
    if (!entry.owner || !entry.owner->body) return false;
    const auto& solids = entry.owner->solids;
    return std::find(solids.begin(), solids.end(), &entry) != solids.end();
}

BodyEntry* PhysicsWorld::Impl::FindOwner(const Collider& collider) const {
    // The search starts at the collider's own object and climbs, so the nearest body wins: one on
    // the collider itself comes before one on its parent. Dying and unregistered bodies are passed
    // over, and the climb goes on above them.
    for (const Transform* t = &collider.GetTransform(); t; t = t->GetParent())
        for (Rigidbody* body : t->GetGameObject().GetComponents<Rigidbody>())
            if (body->m_entry && !Dying(*body)) return body->m_entry;
    return nullptr;
}

void PhysicsWorld::Impl::DropDying() {
    // Destroyed objects stay until the end of the frame; they must stop colliding at once.
    std::vector<Collider*> dyingColliders;
    // Collected first and unregistered afterwards, because unregistering erases from the very
    // vector this loop walks.
    for (auto& entry : colliders)
        if (Dying(*entry->collider)) dyingColliders.push_back(entry->collider);
    for (Collider* collider : dyingColliders) UnregisterCollider(*collider);
    std::vector<Rigidbody*> dyingBodies;
    for (auto& entry : bodies)
        if (Dying(*entry->rigidbody)) dyingBodies.push_back(entry->rigidbody);
    for (Rigidbody* body : dyingBodies) UnregisterBody(*body);
}

void PhysicsWorld::Impl::ResolveOwners() {
    for (auto& entry : colliders) {
        // Remembered so that NoticeChanges can tell when the object is given another parent.
        entry->parent = entry->collider->GetTransform().GetParent();
        BodyEntry* owner = entry->collider->CanJoinBody() ? FindOwner(*entry->collider) : nullptr;
        if (owner == entry->owner) continue;
        // Both bodies need a rebuild: the old one loses a shape and the new one gains it. The old
        // one must be torn down before the collider's shape is replaced.
        if (entry->owner) entry->owner->dirty = true;
        if (owner) owner->dirty = true;
        entry->owner = owner;
        entry->dirty = true;
    }
}

void PhysicsWorld::Impl::FlushStructure() {
    if (!structureDirty) return;
    // Cleared before the work, so that a change raised along the way, such as an unregistering in
    // DropDying, asks for another flush instead of being lost.
    structureDirty = false;
    DropDying();
    // Tested after DropDying, because unregistering a body sets this flag and leaves its colliders
    // without an owner.
    if (ownersDirty) {
        ownersDirty = false;
        ResolveOwners();
    }
    // Bodies whose shapes change come out of the world first, so no compound shape is left holding
    // a child that is being rebuilt.
    for (auto& entry : colliders)
        if (entry->dirty && (InBody(*entry) || WantsBody(*entry))) entry->owner->dirty = true;
    // The loop above marks a body both for colliders about to join and for those already in it. A
    // collider that has just become a trigger no longer wants the body, yet its shape is still
    // there and has to come out.
    for (auto& body : bodies)
        if (body->dirty) TearDownBody(*body);
    // The bodies that held dirty colliders are down by now, so RemoveStandalone can free the old
    // shapes.
    for (auto& entry : colliders) {
        if (!entry->dirty) continue;
        RemoveStandalone(*entry);
        // A collider that moves with a body gets its shape when the body is built.
        if (!WantsBody(*entry)) BuildStandalone(*entry);
    }
    // Bodies come last, since a dirty collider's old object and shape must be gone before
    // BuildBody makes it a new shape.
    for (auto& body : bodies)
        if (body->dirty) BuildBody(*body);
    Reinsert();
}

// Bullet leaves sleeping bodies alone, so one resting on something that moves or vanishes would
// hang in the air. Callers run this while the object still has its shape and pose, and after a
// move once more at the new place.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
    btVector3 low, high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    const btVector3 slack(CONTACT_OFFSET, CONTACT_OFFSET, CONTACT_OFFSET);
    for (auto& entry : bodies) {
        if (!entry->body || entry->body->getActivationState() != ISLAND_SLEEPING) continue;
        btVector3 bodyLow, bodyHigh;
        entry->body->getAabb(bodyLow, bodyHigh);
        // Boxes are compared, not shapes, so a body that is merely near may wake too. The slack
        // takes in bodies that rest with a small gap.
        if (TestAabbAgainstAabb2(low - slack, high + slack, bodyLow, bodyHigh)) entry->body->activate(true);
    }
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderEntry& entry) {
    if (entry.object) {
        // Must come before the removal, as the object's box tells which bodies rested on it.
        WakeAround(*entry.object);
        world->removeCollisionObject(entry.object.get());
        entry.object.reset();
    }
    // A shape still used by a built body stays, because the body or its compound points to it.
    if (!InBody(entry)) entry.shape.reset();
}

void PhysicsWorld::Impl::BuildStandalone(ColliderEntry& entry) {
    Collider& collider = *entry.collider;
    // Cleared even if no shape comes out below, so a collider without one is not tried again at
    // each flush but waits for its next change.
    entry.dirty = false;
    // The scale, layer and mesh revision used here are what NoticeChanges later compares against.
    entry.scale = WorldScale(collider);
    entry.layer = collider.GetGameObject().GetLayer();
    entry.meshRevision = collider.MeshRevision();
    entry.shape = collider.BuildShape(entry.scale);
    if (!entry.shape || !entry.shape->shape) return;
    entry.shape->shape->setUserPointer(&entry);

    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(entry.shape->shape);
    // The pose is kept as well as handed to Bullet, so SyncPoses can tell whether the object has
    // moved since.
    entry.pose = ShapePose(collider, entry.scale);
    object->setWorldTransform(entry.pose.ToBt());
    object->setFriction(collider.GetFriction());
    object->setRestitution(collider.GetBounciness());
    object->setUserPointer(&entry);
    object->setUserIndex(detail::KIND_COLLIDER);
    int flags = object->getCollisionFlags();
    if (collider.IsTrigger()) {
        // A trigger rides along with its body, or is moved by code: kinematic, pushing nothing.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
        object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
        // As Bullet's own static bodies: asleep, so a body asleep on it is left alone rather than
        // tested against it every step. Moved or taken away, it wakes what rests on it.
        object->setActivationState(ISLAND_SLEEPING);
    }
    if (entry.shape->shape->getShapeType() == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE)
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;  // inner-edge smoothing
    object->setCollisionFlags(flags);
    entry.object = std::move(object);
    // Bullet works out the broadphase box and proxy on adding, so the shape, pose and flags are
    // set before this.
    world->addCollisionObject(entry.object.get());
}

void PhysicsWorld::Impl::TearDownBody(BodyEntry& entry) {
    if (entry.body) {
        // The component keeps the motion while the body is out of the world.
        Rigidbody& rigidbody = *entry.rigidbody;
        // Wakes the neighbours while the body still has its box.
        WakeAround(*entry.body);
        // BuildBody gives these velocities back, so a body rebuilt in mid-air flies on instead of
        // stopping.
        rigidbody.m_velocity = detail::ToGlm(entry.body->getLinearVelocity());
        rigidbody.m_angularVelocity = detail::ToGlm(entry.body->getAngularVelocity());
        world->removeRigidBody(entry.body.get());
        entry.body.reset();
    }
    // The shapes and the motion state go only after the body, which holds plain pointers to them.
    entry.compound.reset();
    entry.empty.reset();
    entry.motion.reset();
    // Emptying the list makes InBody false for these colliders, so their shapes can be dropped or
    // replaced.
    std::vector<ColliderEntry*> solids = std::move(entry.solids);
    entry.solids.clear();
    // Only shapes that are out of date, or whose collider has moved to another owner, are freed.
    // The others are kept for BuildBody, so changing one collider does not rebuild its neighbours'
    // shapes.
    for (ColliderEntry* solid : solids)
        if (solid->owner != &entry || solid->dirty) solid->shape.reset();
    // Leaves the entry asking for a rebuild. The callers see to structureDirty, without which no
    // flush would run.
    entry.dirty = true;
}

void PhysicsWorld::Impl::BuildBody(BodyEntry& entry) {
    Rigidbody& rigidbody = *entry.rigidbody;
    entry.dirty = false;
    entry.pose = ObjectPose(rigidbody);
    entry.layer = rigidbody.GetGameObject().GetLayer();
    // The pose has just been taken afresh, so no earlier move may count as speed.
    entry.kinematicVelocity = glm::vec3(0.0f);
    const glm::quat toBody = glm::inverse(entry.pose.rotation);

    entry.solids.clear();
    for (auto& collider : colliders)
        if (collider->owner == &entry && WantsBody(*collider)) entry.solids.push_back(collider.get());
    for (ColliderEntry* solid : entry.solids) {
        // A shape that TearDownBody kept is used again as it is.
        if (solid->dirty || !solid->shape) {
            solid->scale = WorldScale(*solid->collider);
            solid->layer = solid->collider->GetGameObject().GetLayer();
            solid->shape = solid->collider->BuildShape(solid->scale);
            solid->dirty = false;
        }
        if (solid->shape && solid->shape->shape) solid->shape->shape->setUserPointer(solid);
        solid->pose = ShapePose(*solid->collider, solid->scale);
    }
    // Colliders that gave no shape are dropped before the compound is filled, so the index in
    // solids is also the child's index in the compound. SyncPoses relies on that.
    std::erase_if(entry.solids,
                  [](const ColliderEntry* solid) { return !solid->shape || !solid->shape->shape; });

    btCollisionShape* shape = nullptr;
    // One shape centred on the body's own object can be used directly. An offset, a child object
    // or a second collider needs a compound to hold the local poses.
    const bool single = entry.solids.size() == 1 &&
                        &entry.solids.front()->collider->GetGameObject() == &rigidbody.GetGameObject() &&
                        entry.solids.front()->collider->GetCenter() == glm::vec3(0.0f);
    if (single) {
        shape = entry.solids.front()->shape->shape;
    } else if (!entry.solids.empty()) {
        // The flag false leaves out the compound's own bounding-volume tree.
        entry.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(entry.solids.size()));
        for (ColliderEntry* solid : entry.solids) {
            // The offset is turned into the body's axes. For a body at (10, 0, 0) turned 90
            // degrees about y, a shape at (10, 0, -1) in the world lands at (1, 0, 0) in the body.
            Pose local{toBody * (solid->pose.position - entry.pose.position), toBody * solid->pose.rotation};
            entry.compound->addChildShape(local.ToBt(), solid->shape->shape);
        }
        shape = entry.compound.get();
    } else {
        // A Bullet body needs some shape. With this one it still moves under forces and gravity
        // but touches nothing.
        entry.empty = std::make_unique<btEmptyShape>();
        shape = entry.empty.get();
    }

    const bool kinematic = rigidbody.IsKinematic();
    const float mass = kinematic ? 0.0f : rigidbody.m_mass;
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        // An empty shape has no inertia to compute. A solid ball has 2/5 of mass times radius
        // squared, here 0.4 * 0.25 = 0.1 per unit of mass, and so a body of mass 10 gets 1 on each
        // axis.
        if (entry.empty)
            inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a ball of half a metre
        else
            shape->calculateLocalInertia(mass, inertia);
    }
    // Bullet reads a kinematic body's pose from its motion state. A dynamic body has none: its
    // pose starts from the info below and returns through WriteBack.
    if (kinematic) entry.motion = std::make_unique<btDefaultMotionState>(entry.pose.ToBt());
    btRigidBody::btRigidBodyConstructionInfo info(mass, entry.motion.get(), shape, inertia);
    info.m_startWorldTransform = entry.pose.ToBt();
    info.m_linearDamping = 0.0f;  // drag is applied by the world, the engine's way
    info.m_angularDamping = 0.0f;
    // Bullet keeps one friction and one restitution per body, so the first solid's values stand
    // for all of them.
    if (!entry.solids.empty()) {
        info.m_friction = entry.solids.front()->collider->GetFriction();
        info.m_restitution = entry.solids.front()->collider->GetBounciness();
    }
    entry.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *entry.body;
    body.setUserPointer(&entry);
    body.setUserIndex(detail::KIND_BODY);
    if (kinematic) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Kinematic bodies stay awake because code moves them, and dynamic ones do when they may not
    // sleep.
    if (!kinematic && rigidbody.m_canSleep)
        body.setSleepingThresholds(Rigidbody::SLEEP_LINEAR_SPEED, Rigidbody::SLEEP_ANGULAR_SPEED);
    else
        body.setActivationState(DISABLE_DEACTIVATION);
    if (!kinematic && single) {  // Bullet sweeps convex shapes only
        // A fast body (a car landing from a jump) sinks deep into a thin triangle in one step, and
        // the triangle throws it sideways. A body that moves more than a twentieth of its smallest
        // size in a step is swept to its first contact instead, with the sphere inside its shape.
        btVector3 low, high;
        shape->getAabb(btTransform::getIdentity(), low, high);
        const btVector3 extent = high - low;
        const btScalar smallest = std::min({extent.x(), extent.y(), extent.z()});
        // A box of 1 by 0.5 by 2 has a smallest size of 0.5, so it is swept once it moves more
        // than 0.025 in a step, with a sphere of radius 0.24.
        body.setCcdMotionThreshold(0.05f * smallest);
        body.setCcdSweptSphereRadius(0.48f * smallest);
    }
    // Set before the velocities below, which are multiplied by these factors so that none is
    // restored along a locked axis.
    body.setLinearFactor(detail::LinearFactor(rigidbody.m_constraints));
    body.setAngularFactor(detail::AngularFactor(rigidbody.m_constraints));
    world->addRigidBody(&body);
    // Done after adding, because addRigidBody gives a dynamic body the world's gravity. The flag
    // keeps a later Reinsert from giving it again.
    if (!rigidbody.m_useGravity) {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    if (!kinematic) {
        body.setLinearVelocity(detail::ToBt(rigidbody.m_velocity) * body.getLinearFactor());
        body.setAngularVelocity(detail::ToBt(rigidbody.m_angularVelocity) * body.getAngularFactor());
    }
}

void PhysicsWorld::Impl::Reinsert() {
    // Bullet keeps the overlapping pairs it has already accepted. Taking the object out and adding
    // it again drops them, so the new layer is judged afresh.
    auto again = [&](btCollisionObject* object) {
        if (auto* body = btRigidBody::upcast(object)) {
            world->removeRigidBody(body);
            world->addRigidBody(body);
        } else {
            world->removeCollisionObject(object);
            world->addCollisionObject(object);
        }
    };
    // Colliders go first, because one inside a body only passes its request on. The body is then
    // put in again once, however many of its colliders asked.
    for (auto& entry : colliders) {
        if (!entry->reinsert) continue;
        entry->reinsert = false;
        if (entry->object)
            again(entry->object.get());
        else if (InBody(*entry))
            entry->owner->reinsert = true;
    }
    for (auto& body : bodies) {
        if (!body->reinsert) continue;
        body->reinsert = false;
        if (body->body) again(body->body.get());
    }
}

// --- following the transforms ---

void PhysicsWorld::Impl::NoticeChanges() {
    // What code changes without telling the world: scale, layer, parent and the mesh of a mesh
    // filter.
    for (auto& entry : colliders) {
        const Collider& collider = *entry->collider;
        if (Dying(collider)) {
            structureDirty = true;  // out of the world before this step, not at the frame's end
            continue;
        }
        if (collider.GetTransform().GetParent() != entry->parent) {
            ownersDirty = true;  // it may have been put under a body, or taken from one
            structureDirty = true;
        }
        // A dirty entry is rebuilt anyway, and the rebuild reads the scale and layer afresh.
        if (entry->dirty) continue;
        if (WorldScale(collider) != entry->scale || collider.MeshRevision() != entry->meshRevision) {
            entry->dirty = true;
            structureDirty = true;
        }
        const int layer = collider.GetGameObject().GetLayer();
        if (layer != entry->layer) {
            // Stored at once, so the change is noticed a single time. A layer does not alter the
            // shape, so going in again is enough.
            entry->layer = layer;
            entry->reinsert = true;
            structureDirty = true;
        }
    }
    for (auto& body : bodies) {
        if (Dying(*body->rigidbody)) structureDirty = true;
        const int layer = body->rigidbody->GetGameObject().GetLayer();
        if (layer != body->layer) {
            body->layer = layer;
            body->reinsert = true;
            structureDirty = true;
        }
    }
}

void PhysicsWorld::Impl::SyncPoses(float step) {
    for (auto& entry : colliders) {
        // Colliders within a body have no object of their own and are followed in the body loop
        // below.
        if (!entry->object) continue;
        Pose pose = ShapePose(*entry->collider, entry->scale);
        if (pose == entry->pose) continue;
        WakeAround(*entry->object);  // what rested where it was
        entry->pose = pose;
        entry->object->setWorldTransform(pose.ToBt());
        entry->object->setInterpolationWorldTransform(pose.ToBt());
        world->updateSingleAabb(entry->object.get());  // ray queries before the next step see it
        WakeAround(*entry->object);                    // what it now meets
    }
    for (auto& entry : bodies) {
        if (!entry->body) continue;
        btRigidBody& body = *entry->body;
        const Pose pose = ObjectPose(*entry->rigidbody);
        if (entry->rigidbody->IsKinematic()) {
            // Bullet derives the kinematic body's velocity from this move over the step.
            entry->kinematicVelocity =
                step > 0.0f ? (pose.position - entry->pose.position) / step : glm::vec3(0.0f);
            entry->motion->setWorldTransform(pose.ToBt());
            // With a step of 0 Bullet is not about to read the motion state, so the body is put in
            // place directly and its move counts as a jump without speed.
            if (step == 0.0f) {
                body.setWorldTransform(pose.ToBt());
                body.setInterpolationWorldTransform(pose.ToBt());
                world->updateSingleAabb(&body);
            }
        } else if (pose != entry->pose) {
            // WriteBack left the entry's pose equal to the transform, so a difference means that
            // code moved a dynamic body. It is placed there with its velocity kept, and the bodies
            // around both places wake.
            WakeAround(body);
            body.setCenterOfMassTransform(pose.ToBt());
            body.activate(true);
            world->updateSingleAabb(&body);
            WakeAround(body);
        }
        entry->pose = pose;
        // Colliders on child objects follow their objects within the body.
        if (!entry->compound) continue;
        const glm::quat toBody = glm::inverse(pose.rotation);
        for (size_t i = 0; i < entry->solids.size(); ++i) {
            ColliderEntry& solid = *entry->solids[i];
            // Colliders on the body's own object cannot move against it.
            if (&solid.collider->GetGameObject() == &entry->rigidbody->GetGameObject()) continue;
            Pose shapePose = ShapePose(*solid.collider, solid.scale);
            Pose local{toBody * (shapePose.position - pose.position), toBody * shapePose.rotation};
            Pose known{toBody * (solid.pose.position - pose.position), toBody * solid.pose.rotation};
            solid.pose = shapePose;
            if (local == known) continue;
            entry->compound->updateChildTransform(static_cast<int>(i), local.ToBt());
        }
    }
}

void PhysicsWorld::Impl::ApplyPending(float step) {
    for (auto& entry : bodies) {
        Rigidbody& rigidbody = *entry->rigidbody;
        Rigidbody::Pending pending = rigidbody.m_pending;
        // Requests last for one step. They are cleared for bodies that are not dynamic too, so
        // nothing piles up to be released later.
        rigidbody.m_pending = {};
        if (!entry->IsDynamic()) {
            // Relies on SyncPoses having worked out this speed for the current step.
            entry->velocityBeforeStep = entry->kinematicVelocity;
            continue;
        }
        btRigidBody& body = *entry->body;
        // Only a real request wakes a sleeping body; otherwise none would ever stay asleep.
        if (pending != Rigidbody::Pending{}) body.activate(true);
        const btVector3 linearFactor = body.getLinearFactor();
        const btVector3 angularFactor = body.getAngularFactor();
        btVector3 velocity = body.getLinearVelocity();
        // A velocity change ignores the mass, while an impulse is divided by it: an impulse of 6
        // on a mass of 2 adds 3. The factor removes what falls on a locked axis.
        velocity += detail::ToBt(pending.velocityChange + pending.impulse / rigidbody.m_mass) * linearFactor;
        btVector3 spin = body.getAngularVelocity();
        spin +=
            detail::ToBt(pending.angularVelocityChange + pending.angularAcceleration * step) * angularFactor;
        spin += body.getInvInertiaTensorWorld() * detail::ToBt(pending.angularImpulse) * angularFactor;
        // Dividing, rather than subtracting a share, means that strong drag never turns the motion
        // round. With a step of 0.02, a drag of 1 keeps about 98 percent of the speed and a drag
        // of 100 keeps a third.
        velocity *= 1.0f / (1.0f + rigidbody.m_drag * step);
        spin *= 1.0f / (1.0f + rigidbody.m_angularDrag * step);
        body.setLinearVelocity(velocity);
        body.setAngularVelocity(spin);
        // Forces and torques are left to Bullet, which adds them up and integrates them over the
        // step, after the drag above.
        body.applyCentralForce(detail::ToBt(pending.force));
        body.applyTorque(detail::ToBt(pending.torque));
        // Kept for the contact reports, since the solver will have changed the velocity by the
        // time they are made.
        entry->velocityBeforeStep = detail::ToGlm(velocity);
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& entry : bodies) {
        // Kinematic bodies go the other way, from transform to Bullet, and must not be overwritten
        // here.
        if (!entry->IsDynamic()) continue;
        const btTransform& t = entry->body->getWorldTransform();
        Transform& transform = entry->rigidbody->GetTransform();
        transform.SetPositionAndRotation(detail::ToGlm(t.getOrigin()), detail::ToGlm(t.getRotation()));
        // Read back what the transform holds, so only a real move by code counts as one next step.
        entry->pose = ObjectPose(*entry->rigidbody);
    }
}

}  // namespace skid
