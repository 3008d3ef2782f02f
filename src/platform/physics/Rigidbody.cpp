/*
 * Keeps a body's settings and collected pushes, and passes on to Bullet what can change at once.
 * The component's fields hold the values, so the setters work with or without a Bullet body. Mass,
 * gravity, constraints and velocities go straight to that body and wake it; sleep permission and
 * the kinematic switch mark the entry for the world to rebuild. Forces and torques gather in
 * m_pending until the world's next step.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/log/Log.h"
#include "platform/physics/PhysicsInternals.h"
#include "platform/scene/GameObject.h"

#include <cmath>

namespace skid {

namespace {
// One NaN or infinite component rejects the whole vector, since it would spread from velocity to
// pose when the body is integrated.
bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

void Rigidbody::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetEngine())) world->Register(*this);
}

void Rigidbody::OnDisable() {
    // Leaves the world it joined rather than looking one up again; clearing the pointer makes a
    // second call harmless.
    if (m_world) m_world->Unregister(*this);
    m_world = nullptr;
}

// Marks both the entry and the world, so the world knows that something changed and which body it
// was. Having an entry implies having a world, so m_world is not checked.
void Rigidbody::Changed() {
    if (!m_entry) return;
    m_entry->dirty = true;
    m_world->m_impl->structureDirty = true;
}

void Rigidbody::Wake() {
    // Passing true activates kinematic bodies as well, and restarts Bullet's count of time at
    // rest.
    if (m_entry && m_entry->body) m_entry->body->activate(true);
}

void Rigidbody::SetCanSleep(bool canSleep) {
    if (canSleep == m_canSleep) return;
    m_canSleep = canSleep;
    Changed();
}

bool Rigidbody::IsSleeping() const {
    return m_entry && m_entry->body && m_entry->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::SetMass(float mass) {
    // std::max(NaN, MIN_MASS) would return the NaN, so it is turned away first.
    if (std::isnan(mass)) return;
    m_mass = std::max(mass, MIN_MASS);
    if (!m_entry || !m_entry->body || m_isKinematic) return;
    btRigidBody& body = *m_entry->body;
    btVector3 inertia(0, 0, 0);
    // An entry flagged empty does not ask its shape: it gets a tenth of the mass about each axis,
    // so 2 kg gives 0.2.
    if (m_entry->empty)
        inertia = btVector3(1, 1, 1) * (0.1f * m_mass);
    else
        body.getCollisionShape()->calculateLocalInertia(m_mass, inertia);
    body.setMassProps(m_mass, inertia);
    // setMassProps sets the inertia in the body's own axes; this brings the world-axis one, which
    // torques use, up to date.
    body.updateInertiaTensor();
    Wake();
}

void Rigidbody::SetDrag(float drag) {
    // A negative drag would speed the body up, so it becomes 0.
    if (std::isfinite(drag)) m_drag = std::max(drag, 0.0f);
}

void Rigidbody::SetAngularDrag(float drag) {
    if (std::isfinite(drag)) m_angularDrag = std::max(drag, 0.0f);
}

void Rigidbody::SetUseGravity(bool useGravity) {
    if (useGravity == m_useGravity) return;
    m_useGravity = useGravity;
    if (!m_entry || !m_entry->body) return;
    Wake();
    btRigidBody& body = *m_entry->body;
    if (useGravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(detail::ToBt(m_world->GetGravity()));
    } else {
        // Both calls are needed: the flag keeps later changes of world gravity away from this
        // body, while the zero removes the gravity it already has. Switching back on must fetch
        // the current value for the same reason.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void Rigidbody::SetKinematic(bool isKinematic) {
    if (isKinematic == m_isKinematic) return;
    m_isKinematic = isKinematic;
    // Either way the body starts again from rest: a kinematic body's motion came from code alone.
    if (m_entry && m_entry->body) {
        m_entry->body->setLinearVelocity(btVector3(0, 0, 0));
        m_entry->body->setAngularVelocity(btVector3(0, 0, 0));
    }
    // The kept copies are cleared too, or the old speed would come back when the body next joins a
    // world.
    m_velocity = glm::vec3(0.0f);
    m_angularVelocity = glm::vec3(0.0f);
    Changed();
}

void Rigidbody::SetConstraints(uint32_t constraints) {
    // Bits outside the six axes are dropped: 0xff becomes 0x7e.
    m_constraints = constraints & FREEZE_ALL;
    if (!m_entry || !m_entry->body) return;
    btRigidBody& body = *m_entry->body;
    body.setLinearFactor(detail::LinearFactor(m_constraints));
    body.setAngularFactor(detail::AngularFactor(m_constraints));
    // Bullet's factors scale what is applied from now on, not the speed already there. With a
    // factor of (0, 1, 1), a velocity of (3, 0, 2) becomes (0, 0, 2).
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
    Wake();
}

glm::vec3 Rigidbody::GetVelocity() const {
    if (m_entry && m_entry->body)
        return m_isKinematic ? m_entry->kinematicVelocity : detail::ToGlm(m_entry->body->getLinearVelocity());
    return m_velocity;
}

void Rigidbody::SetVelocity(const glm::vec3& velocity) {
    if (!Finite(velocity) || m_isKinematic) return;
    m_velocity = velocity;
    if (m_entry && m_entry->body) {
        m_entry->body->setLinearVelocity(detail::ToBt(velocity) * m_entry->body->getLinearFactor());
        Wake();
    }
}

glm::vec3 Rigidbody::GetAngularVelocity() const {
    if (m_entry && m_entry->body && !m_isKinematic) return detail::ToGlm(m_entry->body->getAngularVelocity());
    return m_isKinematic ? glm::vec3(0.0f) : m_angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& velocity) {
    if (!Finite(velocity) || m_isKinematic) return;
    m_angularVelocity = velocity;
    if (m_entry && m_entry->body) {
        m_entry->body->setAngularVelocity(detail::ToBt(velocity) * m_entry->body->getAngularFactor());
        Wake();
    }
}

void Rigidbody::AddForce(const glm::vec3& force, ForceMode mode) {
    if (!Finite(force)) {
        Log::Warn("a force that is not finite was not added to \"{}\"", GetGameObject().GetName());
        return;
    }
    switch (mode) {
        case ForceMode::FORCE:
            m_pending.force += force;
            break;
        case ForceMode::ACCELERATION:
            // Uses the mass at the time of the call: 3 m/s^2 on 2 kg adds 6 N, and a later SetMass
            // does not rescale it.
            m_pending.force += force * m_mass;
            break;
        case ForceMode::IMPULSE:
            m_pending.impulse += force;
            break;
        case ForceMode::VELOCITY_CHANGE:
            m_pending.velocityChange += force;
            break;
    }
}

void Rigidbody::AddRelativeForce(const glm::vec3& force, ForceMode mode) {
    AddForce(GetTransform().GetRotation() * force, mode);
}

void Rigidbody::AddTorque(const glm::vec3& torque, ForceMode mode) {
    if (!Finite(torque)) {
        Log::Warn("a torque that is not finite was not added to \"{}\"", GetGameObject().GetName());
        return;
    }
    switch (mode) {
        case ForceMode::FORCE:
            m_pending.torque += torque;
            break;
        case ForceMode::ACCELERATION:
            // Kept apart from torque, because converting it takes the inertia about each axis, not
            // a single mass.
            m_pending.angularAcceleration += torque;
            break;
        case ForceMode::IMPULSE:
            m_pending.angularImpulse += torque;
            break;
        case ForceMode::VELOCITY_CHANGE:
            m_pending.angularVelocityChange += torque;
            break;
    }
}

void Rigidbody::AddRelativeTorque(const glm::vec3& torque, ForceMode mode) {
    AddTorque(GetTransform().GetRotation() * torque, mode);
}

}  // namespace skid
