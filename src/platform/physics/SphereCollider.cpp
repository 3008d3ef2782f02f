/*
 * Turns a local radius and the object's scale into a Bullet sphere, and reports each accepted
 * radius change through ShapeChanged.
 */
#include "platform/physics/SphereCollider.h"

#include "platform/physics/PhysicsInternals.h"

#include <algorithm>
#include <cmath>

namespace skid {

namespace {
constexpr float MIN_RADIUS = 1e-3f;  // world units
}  // namespace

void SphereCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) return;
    m_radius = radius;
    ShapeChanged();
}

std::unique_ptr<detail::ColliderShape> SphereCollider::BuildShape(const glm::vec3& scale) const {
    glm::vec3 size = glm::abs(scale);
    // Signs are dropped: radius 0.5 at scale (1, -3, 2) gives 1.5. The floor keeps a zero radius
    // or scale from making an empty sphere.
    float radius = std::max(std::fabs(m_radius) * std::max({size.x, size.y, size.z}), MIN_RADIUS);
    return std::make_unique<detail::OwnedShape<btSphereShape>>(std::make_unique<btSphereShape>(radius));
}

}  // namespace skid
