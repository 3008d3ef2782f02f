/*
 * Gathers button events into a held flag, two edge flags and the latest position, which Poll hands
 * over as one state per frame.
 */
#include "platform/window/WindowPointer.h"

namespace skid {

// Keeping the last good sizes also keeps ToPixels from dividing by zero.
void WindowPointer::SetSurface(glm::vec2 windowPoints, glm::vec2 drawablePixels) {
    if (windowPoints.x > 0.0f && windowPoints.y > 0.0f && drawablePixels.x > 0.0f &&
        drawablePixels.y > 0.0f) {
        m_windowPoints = windowPoints;
        m_drawablePixels = drawablePixels;
    }
}

// With 270 by 480 points on 540 by 960 pixels, (12, 20) becomes (24, (480 - 20) * 2) = (24, 920).
glm::vec2 WindowPointer::ToPixels(glm::vec2 windowPoint) const {
    const glm::vec2 scale = m_drawablePixels / m_windowPoints;
    return {windowPoint.x * scale.x, (m_windowPoints.y - windowPoint.y) * scale.y};
}

void WindowPointer::ButtonDown(glm::vec2 windowPoint) {
    m_position = ToPixels(windowPoint);
    if (!m_held) m_pressed = true;
    m_held = true;
}

void WindowPointer::ButtonUp(glm::vec2 windowPoint) {
    m_position = ToPixels(windowPoint);
    if (m_held) m_released = true;
    m_held = false;
}

void WindowPointer::Moved(glm::vec2 windowPoint) {
    m_position = ToPixels(windowPoint);
}

void WindowPointer::Cancel() {
    if (m_held) m_released = true;
    m_held = false;
}

// Clearing the edges reports each one once; the position and the held flag carry over.
PointerState WindowPointer::Poll(const PointerState&) {
    PointerState state;
    state.held = m_held;
    state.pressedThisFrame = m_pressed;
    state.releasedThisFrame = m_released;
    state.position = m_position;
    m_pressed = false;
    m_released = false;
    return state;
}

}  // namespace skid
