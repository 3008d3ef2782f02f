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

// The objects told about a collider's contacts: its own, and that of the body it moves with.
std::vector<ObjectRef<GameObject>> Listeners(const Collider& collider) {
    std::vector<ObjectRef<GameObject>> objects{&collider.GetGameObject()};
    if (Rigidbody* body = collider.GetAttachedRigidbody(); body && &body->GetGameObject() != objects[0].Get())
        objects.emplace_back(&body->GetGameObject());
    return objects;
}

// Calls `hook` on every enabled component of the listeners while both colliders stay live: a
// callback that disables or destroys either one ends the report there.
template <typename Hook>
void Tell(const Collider& self, const Collider& other, Hook&& hook) {
    for (auto& object : Listeners(self)) {
        if (!object) continue;
        std::vector<ObjectRef<Component>> components;
        for (const auto& component : object->Components()) components.emplace_back(component.get());
        for (auto& ref : components) {
            if (!Live(&self) || !Live(&other)) return;
            Component* component = ref.Get();
            if (component && component->IsActiveAndEnabled() && !component->IsDestroyRequested())
                hook(*component);
        }
    }
}

Collision Describe(Collider& other, const glm::vec3& relativeVelocity, const glm::vec3& impulse,
                   std::vector<ContactPoint> contacts) {
    Collision collision;
    collision.collider = &other;
    collision.gameObject = &other.GetGameObject();
    collision.rigidbody = other.GetAttachedRigidbody();
    collision.tag = other.GetGameObject().GetTag();
    collision.layer = other.GetGameObject().GetLayer();
    collision.relativeVelocity = relativeVelocity;
    collision.impulse = impulse;
    collision.contacts = std::move(contacts);
    return collision;
}

}  // namespace

glm::vec3 PhysicsWorld::Impl::VelocityOf(const ColliderEntry& entry) const {
    return entry.owner && entry.owner->body ? entry.owner->velocityBeforeStep : glm::vec3(0.0f);
}

void PhysicsWorld::Impl::GatherContacts() {
    currentPairs.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold& manifold = *dispatcher->getManifoldByIndexInternal(m);
        for (int p = 0; p < manifold.getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            ColliderEntry* first = EntryFor(*manifold.getBody0(), point.m_index0);
            ColliderEntry* second = EntryFor(*manifold.getBody1(), point.m_index1);
            if (!first || !second || first == second) continue;
            const bool trigger = first->collider->IsTrigger() || second->collider->IsTrigger();
            // A point further apart than the offset still counts when the solver pushed on it: Bullet
            // puts such a point ahead of a fast body, where its sweep meets a surface this step.
            const bool ahead = point.getDistance() > (trigger ? 0.0f : CONTACT_OFFSET);
            if (ahead && (trigger || !(point.getAppliedImpulse() > 0.0f))) continue;
            auto dynamic = [](const ColliderEntry* e) { return e->owner && e->owner->IsDynamic(); };
            if (!trigger && !dynamic(first) && !dynamic(second)) continue;

            // Bullet's normal points from the second object towards the first.
            glm::vec3 normal = detail::ToGlm(point.m_normalWorldOnB);
            if (first->collider->GetId() > second->collider->GetId()) {
                std::swap(first, second);
                normal = -normal;
            }
            auto [it, fresh] =
                currentPairs.try_emplace(PairKey{first->collider->GetId(), second->collider->GetId()});
            TrackedPair& pair = it->second;
            if (fresh) {
                pair.a = first->collider;
                pair.b = second->collider;
                pair.trigger = trigger;
                pair.velocityA = VelocityOf(*first);
                pair.velocityB = VelocityOf(*second);
            }
            btVector3 where = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f;
            if (ahead) {
                // Such a point holds the swept body's centre at the moment of touching.
                const btRigidBody* swept = btRigidBody::upcast(manifold.getBody0());
                where = point.getPositionWorldOnB() -
                        point.m_normalWorldOnB * (swept ? swept->getCcdSweptSphereRadius() : 0.0f);
            }
            pair.contactsOnA.push_back({detail::ToGlm(where), normal, point.getDistance()});
            pair.impulseOnA += normal * point.getAppliedImpulse();
        }
    }
}

void PhysicsWorld::Impl::DispatchContacts() {
    dispatching = true;
    for (const auto& [key, pair] : currentPairs)
        Deliver(pair, previousPairs.count(key) ? ContactPhase::STAY : ContactPhase::ENTER);
    for (const auto& [key, pair] : previousPairs)
        if (!currentPairs.count(key)) Deliver(pair, ContactPhase::EXIT);
    dispatching = false;

    previousPairs.swap(currentPairs);
    currentPairs.clear();
    std::vector<uint64_t> forgotten = std::move(forgottenDuringDispatch);
    forgottenDuringDispatch.clear();
    for (uint64_t id : forgotten) ForgetContacts(id);
}

void PhysicsWorld::Impl::ForgetContacts(uint64_t colliderId) {
    if (dispatching) {
        forgottenDuringDispatch.push_back(colliderId);
        return;
    }
    std::erase_if(previousPairs, [&](const auto& item) {
        return item.first.first == colliderId || item.first.second == colliderId;
    });
}

void PhysicsWorld::Impl::Deliver(const TrackedPair& pair, ContactPhase phase) {
    Collider* a = pair.a.Get();
    Collider* b = pair.b.Get();
    if (!Live(a) || !Live(b)) return;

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
        Tell(*a, *b, tellTrigger(*b));
        Tell(*b, *a, tellTrigger(*a));
        return;
    }

    std::vector<ContactPoint> onA;
    std::vector<ContactPoint> onB;
    if (phase != ContactPhase::EXIT) {
        onA = pair.contactsOnA;
        onB = pair.contactsOnA;
        for (ContactPoint& point : onB) point.normal = -point.normal;
    }
    const Collision forA = Describe(*b, pair.velocityB - pair.velocityA, pair.impulseOnA, std::move(onA));
    const Collision forB = Describe(*a, pair.velocityA - pair.velocityB, -pair.impulseOnA, std::move(onB));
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
    Tell(*a, *b, tellCollision(forA));
    Tell(*b, *a, tellCollision(forB));
}

}  // namespace skid
