#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

namespace skid {

// Aims the particle emitter on its object at a point of the main camera's view, followed every
// frame as the camera moves: pickups that fly to a counter on the screen.
class ParticleViewportTarget final : public Component {
public:
    // Viewport x and y (0..1 from the bottom left) and metres in front of the camera.
    void SetViewportPoint(const glm::vec3& point) { m_viewportPoint = point; }
    const glm::vec3& GetViewportPoint() const { return m_viewportPoint; }

    void OnUpdate() override;

private:
    glm::vec3 m_viewportPoint{0.5f, 1.0f, 10.0f};
};

}  // namespace skid
