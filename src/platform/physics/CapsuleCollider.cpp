/*
 * Stores a capsule's radius, height and axis, and turns them into one of Bullet's three capsule
 * shapes in world units. Setters report a change through ShapeChanged; signs are dropped only in
 * BuildShape, so the getters return what was set.
 */
#include "platform/physics/CapsuleCollider.h"

#include "platform/physics/PhysicsInternals.h"

#include <algorithm>
#include <cmath>

namespace skid {

namespace {
constexpr float MIN_RADIUS = 1e-3f;  // world units
}  // namespace

void CapsuleCollider::SetRadius(float radius) {
    if (!std::isfinite(radius)) return;
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    if (!std::isfinite(height)) return;
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(Axis direction) {
    m_direction = direction;
    ShapeChanged();
}

std::unique_ptr<detail::ColliderShape> CapsuleCollider::BuildShape(const glm::vec3& scale) const {
    const glm::vec3 size = glm::abs(scale);
    const int axis = static_cast<int>(m_direction);
    // The remainder wraps round to the two other axes: for Y (1) they are 2 and 0.
    const float across = std::max(size[(axis + 1) % 3], size[(axis + 2) % 3]);
    // With radius 0.5, height 2, axis Y and scale (1, 3, 2), across is 2, radius 1 and straight 2
    // * 3 - 2 = 4.
    const float radius = std::max(std::fabs(m_radius) * across, MIN_RADIUS);
    // Bullet measures the straight part between the caps.
    const float straight = std::max(std::fabs(m_height) * size[axis] - 2.0f * radius, 0.0f);
    // The X and Z variants derive from btCapsuleShape, so one pointer type holds whichever is
    // built.
    std::unique_ptr<btCapsuleShape> shape;
    switch (m_direction) {
        case Axis::X:
            shape = std::make_unique<btCapsuleShapeX>(radius, straight);
            break;
        case Axis::Y:
            shape = std::make_unique<btCapsuleShape>(radius, straight);
            break;
        case Axis::Z:
            shape = std::make_unique<btCapsuleShapeZ>(radius, straight);
            break;
    }
    return std::make_unique<detail::OwnedShape<btCapsuleShape>>(std::move(shape));
}

}  // namespace skid
