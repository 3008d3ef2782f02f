#pragma once

#include "platform/render/Mesh.h"
#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <memory>

namespace skid {

// Draws its object's mesh (the MeshFilter beside it) in one flat colour. Headless it is data only:
// game code sets the colour and switches it on and off (Component::SetEnabled) just the same, and
// the window's renderer draws the enabled ones on active objects.
class MeshRenderer final : public Component {
public:
    // Linear RGBA, each channel in [0, 1].
    const glm::vec4& GetColor() const { return m_color; }
    void SetColor(const glm::vec4& color) { m_color = color; }

    // The mesh of the MeshFilter on the same object; none without one.
    std::shared_ptr<const Mesh> GetSharedMesh() const;

    // True when the window should draw it this frame.
    bool IsVisible() const;

private:
    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace skid
