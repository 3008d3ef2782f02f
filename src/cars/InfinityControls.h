#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <glm/glm.hpp>

namespace skid {
class Camera;
class Rigidbody;
}  // namespace skid

namespace QNGameplay {

// Drag-to-push control for a free-moving body: while the pointer is held, the body is pushed
// along the drag (as seen on the screen, mapped onto the ground plane) and may turn to face it.
class InfinityControls final : public skid::Component {
public:
    enum class Direction : int { NON_INVERT = 1, INVERT = -1 };

    float m_speed = 10.0f;
    float m_rotationLerp = 0.5f;  // share of the turn made each physics step
    Direction m_direction = Direction::NON_INVERT;
    bool m_setLookAt = false;

    // The push direction on the ground plane (unit, or zero while the pointer is not held).
    const glm::vec3& GetMoveDirection() const { return m_moveDirection; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnFixedUpdate() override;

private:
    glm::vec3 ViewportPointer() const;

    skid::ObjectRef<skid::Rigidbody> m_rigidBody;
    skid::ObjectRef<skid::Camera> m_camera;
    glm::vec3 m_pressViewport{0.0f};
    glm::vec3 m_moveDirection{0.0f};
};

}  // namespace QNGameplay
