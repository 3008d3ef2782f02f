#pragma once

#include "platform/input/Pointer.h"

#include <glm/vec2.hpp>

namespace skid {

// The window's primary pointer: the left mouse button (touches reach it as SDL's mouse events).
// The window reports what happened between two frames; the next frame's input step sees all of it,
// so a click shorter than a frame still gives its press and its release. Positions come in window
// points from the top left and leave as drawable pixels from the bottom left, like every pointer of
// the engine.
class WindowPointer final : public PointerSource {
public:
    // The window's size in points and its drawable size in pixels (they differ on high-density
    // screens). Sizes that are not positive are ignored.
    void SetSurface(glm::vec2 windowPoints, glm::vec2 drawablePixels);

    void ButtonDown(glm::vec2 windowPoint);
    void ButtonUp(glm::vec2 windowPoint);
    void Moved(glm::vec2 windowPoint);
    // The window lost the pointer (focus gone, minimised) while the button was held: the press ends
    // where it last was, so a drag never stays stuck down.
    void Cancel();

    PointerState Poll(const PointerState& previous) override;

    // Drawable pixels from the bottom left.
    glm::vec2 ToPixels(glm::vec2 windowPoint) const;

private:
    glm::vec2 m_windowPoints{540.0f, 960.0f};
    glm::vec2 m_drawablePixels{540.0f, 960.0f};
    bool m_held = false;
    bool m_pressed = false;   // since the last poll
    bool m_released = false;  // since the last poll
    glm::vec2 m_position{0.0f};
};

}  // namespace skid
