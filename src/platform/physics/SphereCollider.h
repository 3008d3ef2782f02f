#pragma once

#include "platform/physics/Collider.h"

namespace skid {

// A sphere of `radius` local units; a non-uniform scale takes its largest axis.
class SphereCollider final : public Collider {
public:
    float GetRadius() const { return m_radius; }
    void SetRadius(float radius);

private:
    std::unique_ptr<detail::ColliderShape> BuildShape(const glm::vec3& scale) const override;

    float m_radius = 0.5f;
};

}  // namespace skid
