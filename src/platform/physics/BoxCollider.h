#pragma once

#include "platform/physics/Collider.h"

namespace skid {

// A box, `size` across in the object's local units along its own axes.
class BoxCollider final : public Collider {
public:
    const glm::vec3& GetSize() const { return m_size; }
    void SetSize(const glm::vec3& size);

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;

    glm::vec3 m_size{1.0f};
};

}  // namespace skid
