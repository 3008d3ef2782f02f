/*
 * Stores a box's size and derives from it, on demand, the world bounds under the object's current
 * transform and a Bullet shape for a given scale.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/physics/PhysicsInternals.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace skid {

namespace {
// Shapes thinner than this (world units) are kept at it, so Bullet never meets a flat box.
constexpr float MIN_EXTENT = 1e-3f;
}  // namespace

void BoxCollider::SetSize(const glm::vec3& size) {
    // One NaN or infinite component rejects the whole size and keeps the old one.
    if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z)) return;
    m_size = size;
    ShapeChanged();
}

Bounds BoxCollider::GetWorldBounds() const {
    const Transform& transform = GetTransform();
    const glm::vec3 half = m_size * 0.5f;
    // Starts inside out, so the first corner sets both ends.
    Bounds bounds{glm::vec3(INFINITY), glm::vec3(-INFINITY)};
    // Bits 0, 1 and 2 pick the side on x, y and z: corner 5 is +x, -y, +z. Rotation can make any
    // corner the extreme.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local =
            GetCenter() + glm::vec3(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                    corner & 4 ? half.z : -half.z);
        const glm::vec3 world = transform.TransformPoint(local);
        bounds.min = glm::min(bounds.min, world);
        bounds.max = glm::max(bounds.max, world);
    }
    return bounds;
}

std::unique_ptr<detail::ColliderShape> BoxCollider::BuildShape(const glm::vec3& scale) const {
    // Bullet takes half extents: size 2 at scale -3 gives 3.
    glm::vec3 half = glm::max(glm::abs(m_size * scale) * 0.5f, glm::vec3(MIN_EXTENT));
    return std::make_unique<detail::OwnedShape<btBoxShape>>(std::make_unique<btBoxShape>(detail::ToBt(half)));
}

}  // namespace skid
