/*
 * Converts points between world, viewport and screen space for a perspective camera, and finds the
 * scene's main camera. World points go through the view matrix, the projection and the divide by w
 * to reach the viewport, and from there through the viewport rectangle to pixels. The matrices are
 * rebuilt from the transform and settings on each call, so there is no cached state to refresh.
 * Setters with a check leave the old value in place when they refuse the new one.
 */
#include "platform/render/Camera.h"

#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace skid {

void Camera::SetFieldOfView(float degrees) {
    // A half angle of 90 degrees has no finite tangent and a zero angle has no height, so the
    // clamp stops short of both.
    if (std::isfinite(degrees)) m_fieldOfView = std::clamp(degrees, 1e-3f, 179.0f);
}

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
    // The planes are accepted or refused as a pair, so near never ends up at or beyond far.
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || !(nearPlane > 0.0f) ||
        !(farPlane > nearPlane))
        return;
    m_near = nearPlane;
    m_far = farPlane;
}

void Camera::SetAspect(float aspect) {
    if (std::isfinite(aspect) && aspect > 0.0f) m_aspect = aspect;
}

void Camera::SetScreenSize(const glm::vec2& pixels) {
    // A NaN in either size fails its comparison and is refused too.
    if (pixels.x >= 1.0f && pixels.y >= 1.0f) m_screenSize = pixels;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& transform = GetTransform();
    const glm::mat4 world =
        glm::translate(glm::mat4(1.0f), transform.GetPosition()) * glm::mat4_cast(transform.GetRotation());
    return glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix() const {
    // Left-handed: the camera looks along +z, so depth grows with z.
    return glm::perspectiveLH_NO(glm::radians(m_fieldOfView), m_aspect, m_near, m_far);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.0f);
    // With this projection clip.w equals view.z, the depth. The divide by it shrinks distant
    // things, and it would blow up at zero depth, hence the check below.
    const glm::vec4 clip = ProjectionMatrix() * view;
    // A point in the camera's plane has no direction on screen; it lands in the middle.
    if (std::fabs(clip.w) < 1e-6f) return {0.5f, 0.5f, view.z};
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, view.z};
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    // Half the visible height at that depth. At 90 degrees, aspect 0.5 and z 10 the half sizes are
    // 10 and 5, so viewport (1, 1) lies at (5, 10, 10) in camera space.
    const float halfHeight = std::tan(glm::radians(m_fieldOfView) * 0.5f) * viewport.z;
    const float halfWidth = halfHeight * m_aspect;
    const glm::vec3 view{(viewport.x * 2.0f - 1.0f) * halfWidth, (viewport.y * 2.0f - 1.0f) * halfHeight,
                         viewport.z};
    return glm::vec3(glm::inverse(ViewMatrix()) * glm::vec4(view, 1.0f));
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const glm::vec3 viewport = WorldToViewportPoint(world);
    return {(m_rect.x + viewport.x * m_rect.width) * m_screenSize.x,
            (m_rect.y + viewport.y * m_rect.height) * m_screenSize.y, viewport.z};
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screen) const {
    const float width = m_rect.width * m_screenSize.x;
    const float height = m_rect.height * m_screenSize.y;
    // A viewport rectangle with no area cannot be divided by; the point maps to the corner and
    // keeps its depth.
    if (!(width > 0.0f) || !(height > 0.0f)) return {0.0f, 0.0f, screen.z};
    return {(screen.x - m_rect.x * m_screenSize.x) / width, (screen.y - m_rect.y * m_screenSize.y) / height,
            screen.z};
}

Camera* Camera::Main() {
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    for (Camera* camera : engine->GetScene().FindObjectsOfType<Camera>())
        if (camera->IsEnabled() && camera->DrawsToScreen()) return camera;
    return nullptr;
}

}  // namespace skid
