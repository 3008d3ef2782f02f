/*
 * Holds what the collider types share: an id, surface values, an ignore list and membership of a
 * physics world. Enabling registers the collider with the engine's world; disabling or destroying
 * it unregisters it. Setters store the value and raise dirty flags on the world's entry, leaving
 * the rebuild to the world.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/PhysicsInternals.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace skid {

namespace {
// Atomic, so colliders created on different threads still get distinct ids.
std::atomic<uint64_t> s_nextColliderId{1};
}  // namespace

Collider::Collider() : m_id(s_nextColliderId++) {}

Collider::~Collider() {
    // Normally gone from the world since OnDisable; this covers a world that is torn down late.
    if (m_world) m_world->Unregister(*this);
}

void Collider::OnEnable() {
    if (PhysicsWorld* world = PhysicsWorld::Of(GetEngine())) world->Register(*this);
}

void Collider::OnDisable() {
    if (m_world) m_world->Unregister(*this);
    m_world = nullptr;
}

void Collider::ShapeChanged() {
    // Without an entry there is nothing to mark; the stored values are read when a shape is built.
    if (!m_entry) return;
    m_entry->dirty = true;
    m_entry->world->structureDirty = true;
    // Whether it stands alone or moves with its body may have changed too.
    m_entry->world->ownersDirty = true;
}

void Collider::SetTrigger(bool isTrigger) {
    if (isTrigger == m_isTrigger) return;
    m_isTrigger = isTrigger;
    ShapeChanged();
}

void Collider::SetCenter(const glm::vec3& center) {
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) return;
    m_center = center;
    ShapeChanged();
}

void Collider::SetFriction(float friction) {
    // The negated comparison also turns away NaN, which fails every ordering test.
    if (!(friction >= 0.0f) || !std::isfinite(friction)) return;
    m_friction = friction;
    ShapeChanged();
}

void Collider::SetBounciness(float bounciness) {
    // Infinity may pass, as the clamp makes it 1; NaN would come through the clamp unchanged.
    if (std::isnan(bounciness)) return;
    m_bounciness = std::clamp(bounciness, 0.0f, 1.0f);
    ShapeChanged();
}

Rigidbody* Collider::GetAttachedRigidbody() const {
    return m_entry && m_entry->owner ? m_entry->owner->rigidbody : nullptr;
}

bool Collider::IsIgnoring(const Collider& other) const {
    return std::any_of(m_ignored.begin(), m_ignored.end(),
                       [&](const auto& ref) { return ref.Get() == &other; });
}

void Collider::SetIgnoring(Collider& other, bool ignore) {
    // Removing the collider before adding it keeps it from being listed twice, and references that
    // no longer resolve are swept out on the way.
    std::erase_if(m_ignored, [&](const auto& ref) { return !ref || ref.Get() == &other; });
    if (ignore) m_ignored.emplace_back(&other);
}

}  // namespace skid
