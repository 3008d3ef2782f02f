#pragma once

#include "platform/scene/Component.h"

#include <glm/vec4.hpp>

namespace skid::ui {

// Something drawn on a canvas: its colour (red, green, blue, alpha, each 0..1) and whether it takes
// pointer presses. A press reaches the control on the graphic or above it in the hierarchy; a
// graphic drawn on top of a control keeps the press from it.
class Graphic : public Component {
public:
    const glm::vec4& GetColor() const { return m_color; }
    void SetColor(const glm::vec4& color) { m_color = color; }
    bool IsRaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

private:
    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
    bool m_raycastTarget = true;
};

}  // namespace skid::ui
