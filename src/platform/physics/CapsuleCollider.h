#pragma once

#include "platform/physics/Collider.h"

namespace skid {

// A capsule along one local axis: `height` is the whole length, end caps included, in local units
// (never less than the diameter); the radius takes the larger scale of the two other axes.
class CapsuleCollider final : public Collider {
public:
    enum class Axis { X, Y, Z };

    float GetRadius() const { return m_radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_height; }
    void SetHeight(float height);
    Axis GetDirection() const { return m_direction; }
    void SetDirection(Axis direction);

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;

    float m_radius = 0.5f;
    float m_height = 2.0f;
    Axis m_direction = Axis::Y;
};

}  // namespace skid
