#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

namespace skid {

// A viewpoint into the scene: a perspective projection looking along its object's forward (+z),
// with +x to the right and +y up on screen. The window draws through it; headless code projects
// with it just the same.
//
// Viewport coordinates run from (0, 0) at the bottom left of the camera's viewport rectangle to
// (1, 1) at its top right; their z is the distance in front of the camera in world units, negative
// for a point behind it. Screen coordinates are pixels from the bottom left of the whole screen.
class Camera final : public Component {
public:
    struct Rect {
        float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;  // shares of the screen
    };

    float GetFieldOfView() const { return m_fieldOfView; }
    // Vertical, in degrees; kept within (0, 179].
    void SetFieldOfView(float degrees);
    float GetNearClipPlane() const { return m_near; }
    float GetFarClipPlane() const { return m_far; }
    void SetClipPlanes(float nearPlane, float farPlane);
    // Width over height of the viewport; the window sets it from its size, headless keeps the
    // portrait phone default.
    float GetAspect() const { return m_aspect; }
    void SetAspect(float aspect);
    const Rect& GetViewportRect() const { return m_rect; }
    void SetViewportRect(const Rect& rect) { m_rect = rect; }
    const glm::vec4& GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(const glm::vec4& rgba) { m_background = rgba; }
    // The screen in pixels that screen coordinates refer to.
    glm::vec2 GetScreenSize() const { return m_screenSize; }
    void SetScreenSize(const glm::vec2& pixels);

    // World to camera space (rotation and position only: the object's scale does not distort).
    glm::mat4 ViewMatrix() const;
    // Camera space to clip space, depth -1..1 between the clip planes.
    glm::mat4 ProjectionMatrix() const;

    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    // The world point at viewport (x, y) and z world units in front of the camera.
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;

    // Whether it draws the screen; a camera seen only through a scene view of the interface does
    // not, and is never the main camera.
    bool DrawsToScreen() const { return m_drawsToScreen; }
    void SetDrawsToScreen(bool draws) { m_drawsToScreen = draws; }

    // The first enabled camera that draws to the screen, on an active object of the current scene,
    // or none.
    static Camera* Main();

    static constexpr float DEFAULT_ASPECT = 540.0f / 960.0f;

private:
    float m_fieldOfView = 60.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    float m_aspect = DEFAULT_ASPECT;
    Rect m_rect;
    glm::vec4 m_background{0.19f, 0.30f, 0.47f, 1.0f};
    glm::vec2 m_screenSize{540.0f, 960.0f};
    bool m_drawsToScreen = true;
};

}  // namespace skid
