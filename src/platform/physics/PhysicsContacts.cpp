// Turning Bullet's contact manifolds into the components' collision and trigger callbacks.

#include "platform/physics/PhysicsInternals.h"
#include "platform/scene/GameObject.h"

#include <algorithm>

namespace skid {

using detail::ColliderEntry;
using detail::ContactPhase;
using detail::PairKey;
using detail::TrackedPair;

namespace {

// Registered with the world and not on its way out.
bool Live(const Collider* collider) {
    return collider && collider->GetWorld() && !collider->IsDestroyRequested() &&
           !collider->GetGameObject().IsDestroyRequested();
}

// Calls `hook` on every enabled component of the objects told about a collider's contacts (its
// own, and that of the body it moves with) that has one of the `hooks`, while both colliders stay
// live: a callback that disables or destroys either one ends the report there.
template <typename Hook>
void Tell(const Collider& self, const Collider& other, uint8_t hooks, Hook&& hook) {
    GameObject* own = &self.GetGameObject();
    Rigidbody* body = self.GetAttachedRigidbody();
    // Null when the body is on the collider's own object, so that object is not told twice.
    GameObject* carrier = body && &body->GetGameObject() != own ? &body->GetGameObject() : nullptr;
    // Held as references that can go null, because a callback for the first object may destroy the
    // second.
    ObjectRef<GameObject> listeners[2] = {own, carrier};
    for (auto& object : listeners) {
        if (!object || !(object->GetContactHooks() & hooks)) continue;
        // A snapshot, so components added by a callback wait for the next report.
        constexpr size_t INLINE = 8;
        // Up to eight listeners need no heap memory. With ten, the last two go to moreRefs at
        // indices 0 and 1.
        ObjectRef<Component> inlineRefs[INLINE];
        std::vector<ObjectRef<Component>> moreRefs;
        size_t count = 0;
        for (const auto& component : object->Components()) {
            if (!(component->GetContactHooks() & hooks)) continue;
            if (count < INLINE)
                inlineRefs[count] = component.get();
            else
                moreRefs.emplace_back(component.get());
            ++count;
        }
        for (size_t i = 0; i < count; ++i) {
            // Asked before each call, since the previous callback may have destroyed or disabled
            // either collider.
            if (!Live(&self) || !Live(&other)) return;
            Component* component = i < INLINE ? inlineRefs[i].Get() : moreRefs[i - INLINE].Get();
            if (component && component->IsActiveAndEnabled() && !component->IsDestroyRequested())
                hook(*component);
        }
    }
}

// Fills all but the contact points, which are cleared here and added by Deliver, since the report
// objects are reused from pair to pair.
void Describe(Collision& collision, Collider& other, const glm::vec3& relativeVelocity,
              const glm::vec3& impulse) {
    collision.collider = &other;
    collision.gameObject = &other.GetGameObject();
    collision.rigidbody = other.GetAttachedRigidbody();
    collision.tag = other.GetGameObject().GetTag();
    collision.layer = other.GetGameObject().GetLayer();
    collision.relativeVelocity = relativeVelocity;
    collision.impulse = impulse;
    collision.contacts.clear();
}

uint8_t HookFor(ContactPhase phase, bool trigger) {
    if (trigger)
        return phase == ContactPhase::ENTER  ? Component::TRIGGER_ENTER
               : phase == ContactPhase::STAY ? Component::TRIGGER_STAY
                                             : Component::TRIGGER_EXIT;
    return phase == ContactPhase::ENTER  ? Component::COLLISION_ENTER
           : phase == ContactPhase::STAY ? Component::COLLISION_STAY
                                         : Component::COLLISION_EXIT;
}

}  // namespace

glm::vec3 PhysicsWorld::Impl::VelocityOf(const ColliderEntry& entry) const {
    // A collider without a built body counts as standing still. Otherwise this is the speed
    // ApplyPending stored, from before the solver acted.
    return entry.owner && entry.owner->body ? entry.owner->velocityBeforeStep : glm::vec3(0.0f);
}

// Checks the same two objects that Tell reports to, the collider's own and its body's, so contacts
// nobody would hear of are dropped early.
bool PhysicsWorld::Impl::Listened(const ColliderEntry& entry, bool trigger) {
    const uint8_t hooks = trigger ? Component::TRIGGER_HOOKS : Component::COLLISION_HOOKS;
    if (entry.collider->GetGameObject().GetContactHooks() & hooks) return true;
    return entry.owner && (entry.owner->rigidbody->GetGameObject().GetContactHooks() & hooks);
}

// A binary search, so the pairs must be sorted by key. GatherContacts produces them in that order,
// and swapping or erasing keeps it.
bool PhysicsWorld::Impl::HasPair(const std::vector<TrackedPair>& pairs, const PairKey& key) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const TrackedPair& pair, const PairKey& k) { return pair.key < k; });
    return it != pairs.end() && it->key == key;
}

void PhysicsWorld::Impl::GatherContacts() {
    currentPairs.clear();
    currentPoints.clear();
    rawContacts.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(m);
        // Whether anyone listens is asked once per pair of colliders the manifold meets.
        const ColliderEntry* askedFirst = nullptr;
        const ColliderEntry* askedSecond = nullptr;
        bool listened = false;
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            ColliderEntry* first = EntryFor(*manifold.getBody0(), point.m_index0);
            ColliderEntry* second = EntryFor(*manifold.getBody1(), point.m_index1);
            // Two shapes may resolve to the same collider, which does not collide with itself, and
            // a side without an entry has nobody to report to.
            if (!first || !second || first == second) continue;
            const bool trigger = first->collider->IsTrigger() || second->collider->IsTrigger();
            // A point further apart than the offset still counts when the solver pushed on it: Bullet
            // puts such a point ahead of a fast body, where its sweep meets a surface this step.
            const bool ahead = point.getDistance() > (trigger ? 0.0f : CONTACT_OFFSET);
            // A trigger needs real overlap, with a distance of 0 or less. A solid contact counts
            // up to CONTACT_OFFSET, and beyond that only with an impulse above 0.
            if (ahead && (trigger || !(point.getAppliedImpulse() > 0.0f))) continue;
            auto dynamic = [](const ColliderEntry* e) { return e->owner && e->owner->IsDynamic(); };
            // Solid contacts need at least one dynamic body. Triggers report without one.
            if (!trigger && !dynamic(first) && !dynamic(second)) continue;
            // One manifold of a compound body can meet several colliders, so the answer is kept
            // only while the pair stays the same. The comparison comes before the swap below, so
            // both sides are still in Bullet's order.
            if (first != askedFirst || second != askedSecond) {
                askedFirst = first;
                askedSecond = second;
                listened = Listened(*first, trigger) || Listened(*second, trigger);
            }
            if (!listened) continue;

            // Bullet's normal points from the second object towards the first.
            glm::vec3 normal = detail::ToGlm(point.m_normalWorldOnB);
            // The lower id always comes first, so a pair has one key whichever way round Bullet
            // holds it. Otherwise a change of order between steps would look like an exit and a
            // new enter. The normal flips along, so it still points towards the first.
            if (first->collider->GetId() > second->collider->GetId()) {
                std::swap(first, second);
                normal = -normal;
            }
            btVector3 where = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
            if (ahead) {
                // Such a point holds the swept body's centre at the moment of touching.
                const btRigidBody* swept = btRigidBody::upcast(manifold.getBody0());
                where = point.getPositionWorldOnB() -
                        point.m_normalWorldOnB * (swept ? swept->getCcdSweptSphereRadius() : 0.0f);
            }
            rawContacts.push_back(
                {PairKey{first->collider->GetId(), second->collider->GetId()}, first, second, trigger,
                 ContactPoint{detail::ToGlm(where), normal, point.getDistance()}, point.getAppliedImpulse()});
        }
    }
    // Grouped by pair in the order of creation, each pair's points in the order Bullet holds them.
    std::stable_sort(rawContacts.begin(), rawContacts.end(),
                     [](const detail::RawContact& x, const detail::RawContact& y) { return x.key < y.key; });
    // After the sort equal keys are neighbours, so a new pair starts where the key changes. Keys
    // 1-2, 1-2, 1-5 give two pairs: the first with points 0 and 1, the second with point 2.
    for (const detail::RawContact& raw : rawContacts) {
        if (currentPairs.empty() || currentPairs.back().key != raw.key) {
            TrackedPair& pair = currentPairs.emplace_back();
            pair.key = raw.key;
            pair.a = raw.a->collider;
            pair.b = raw.b->collider;
            pair.trigger = raw.trigger;
            pair.velocityA = VelocityOf(*raw.a);
            pair.velocityB = VelocityOf(*raw.b);
            pair.firstPoint = static_cast<uint32_t>(currentPoints.size());
        }
        TrackedPair& pair = currentPairs.back();
        currentPoints.push_back(raw.onA);
        ++pair.pointCount;
        // The push on the first collider, summed over the points. Impulses of 3 and 5 along (0, 1,
        // 0) give (0, 8, 0), and Deliver negates the sum for the other side.
        pair.impulseOnA += raw.onA.normal * raw.impulse;
    }
}

void PhysicsWorld::Impl::DispatchContacts() {
    // While this is set, a callback that unregisters a collider cannot erase from the pairs being
    // walked; ForgetContacts queues the id instead.
    dispatching = true;
    for (const TrackedPair& pair : currentPairs)
        Deliver(pair, HasPair(previousPairs, pair.key) ? ContactPhase::STAY : ContactPhase::ENTER);
    // Exits come after all enters and stays of the step.
    for (const TrackedPair& pair : previousPairs)
        if (!HasPair(currentPairs, pair.key)) Deliver(pair, ContactPhase::EXIT);
    dispatching = false;

    // This step's pairs become the ones the next step is compared with.
    previousPairs.swap(currentPairs);
    currentPairs.clear();
    std::vector<uint64_t> forgotten = std::move(forgottenDuringDispatch);
    forgottenDuringDispatch.clear();
    // Runs after the swap and with dispatching off, so it clears the pairs just taken over. A
    // forgotten collider thus gets no exit later, and one registered again starts with an enter.
    for (uint64_t id : forgotten) ForgetContacts(id);
}

void PhysicsWorld::Impl::ForgetContacts(uint64_t colliderId) {
    if (dispatching) {
        forgottenDuringDispatch.push_back(colliderId);
        return;
    }
    std::erase_if(previousPairs, [&](const TrackedPair& pair) {
        return pair.key.first == colliderId || pair.key.second == colliderId;
    });
}

void PhysicsWorld::Impl::Deliver(const TrackedPair& pair, ContactPhase phase) {
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    // If either side is gone, neither is told, so destroying a collider brings the other no exit.
    if (!Live(a) || !Live(b)) return;
    const uint8_t hooks = HookFor(phase, pair.trigger);

    if (pair.trigger) {
        auto tellTrigger = [phase](Collider& other) {
            return [phase, &other](Component& component) {
                if (phase == ContactPhase::ENTER)
                    component.OnTriggerEnter(other);
                else if (phase == ContactPhase::STAY)
                    component.OnTriggerStay(other);
                else
                    component.OnTriggerExit(other);
            };
        };
        Tell(*a, *b, hooks, tellTrigger(*b));
        // Tell checks both sides again, so if the first side's callbacks end either collider, the
        // second side hears nothing.
        Tell(*b, *a, hooks, tellTrigger(*a));
        return;
    }

    // Each side gets the other's velocity as seen from itself. If a falls at (0, -5, 0) onto a
    // resting b, a is told (0, 5, 0) and b is told (0, -5, 0).
    Describe(reportA, *b, pair.velocityB - pair.velocityA, pair.impulseOnA);
    Describe(reportB, *a, pair.velocityA - pair.velocityB, -pair.impulseOnA);
    // An ended pair comes from the previous step, and its point indices refer to a list that has
    // since been refilled. Its report therefore has no points, while the velocity and impulse are
    // those of the last step in contact.
    if (phase != ContactPhase::EXIT) {
        for (uint32_t i = 0; i < pair.pointCount; ++i) {
            const ContactPoint& point = currentPoints[pair.firstPoint + i];
            reportA.contacts.push_back(point);
            // The second side sees the same point and separation, with the normal turned towards
            // itself.
            reportB.contacts.push_back({point.point, -point.normal, point.separation});
        }
    }
    auto tellCollision = [phase](const Collision& collision) {
        return [phase, &collision](Component& component) {
            if (phase == ContactPhase::ENTER)
                component.OnCollisionEnter(collision);
            else if (phase == ContactPhase::STAY)
                component.OnCollisionStay(collision);
            else
                component.OnCollisionExit(collision);
        };
    };
    Tell(*a, *b, hooks, tellCollision(reportA));
    Tell(*b, *a, hooks, tellCollision(reportB));
}

}  // namespace skid
