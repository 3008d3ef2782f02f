#pragma once

#include "platform/physics/Collider.h"

namespace skid {

// The smallest world-axis box around a shape.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

// A box, `size` across in the object's local units along its own axes.
class BoxCollider final : public Collider {
public:
    const glm::vec3& GetSize() const { return m_size; }
    void SetSize(const glm::vec3& size);
    // Around the box as its object is placed, turned and scaled now.
    Bounds GetWorldBounds() const;

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;

    glm::vec3 m_size{1.0f};
};

}  // namespace skid
