/*
 * Turns a held drag into a push on a rigid body. Each frame the drag since the press is reduced to
 * a unit direction, with screen y becoming world z; each physics step then applies that direction
 * as a force and, if asked, turns the body towards it.
 */
#include "cars/InfinityControls.h"

#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

namespace QNGameplay {

void InfinityControls::OnCreate() {
    m_rigidBody = GetComponent<skid::Rigidbody>();
    m_camera = skid::Camera::Main();
}

glm::vec3 InfinityControls::ViewportPointer() const {
    const glm::vec2 screen = skid::Input::Pointer().position;
    // Without a camera, raw pixels serve for both ends of the drag.
    if (const skid::Camera* camera = m_camera.Get()) return camera->ScreenToViewportPoint({screen, 0.0f});
    return {screen, 0.0f};
}

void InfinityControls::OnUpdate() {
    const skid::PointerState& pointer = skid::Input::Pointer();
    if (pointer.pressedThisFrame) m_pressViewport = ViewportPointer();
    if (!pointer.held) {
        m_moveDirection = glm::vec3(0.0f);
        return;
    }
    const glm::vec3 drag = ViewportPointer() - m_pressViewport;
    m_moveDirection = skid::Mathf::SafeNormalize({drag.x, 0.0f, drag.y});
}

void InfinityControls::OnFixedUpdate() {
    skid::Rigidbody* body = m_rigidBody.Get();
    // Leaving on a zero direction also keeps LookRotation from being given a vector with no
    // heading.
    if (!body || m_moveDirection == glm::vec3(0.0f)) return;
    const float sign = static_cast<float>(m_direction);
    body->AddForce(m_moveDirection * m_speed * sign * skid::Time::fixedDeltaTime());
    if (m_setLookAt) {
        // The same sign as the force, so an inverted body faces its push.
        glm::vec3 facing = m_moveDirection * sign;
        facing.y = 0.0f;
        skid::Transform& transform = GetTransform();
        transform.SetRotation(skid::Rotation::Slerp(transform.GetRotation(),
                                                    skid::Rotation::LookRotation(facing), m_rotationLerp));
    }
}

}  // namespace QNGameplay
