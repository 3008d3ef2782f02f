#pragma once

#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"

#include <glm/glm.hpp>

#include <vector>

namespace skid {

// A line drawn as a flat ribbon: points in its object's local space, a width along the line (the
// curve's time runs 0..1 from the first point to the last, by length) and one colour. It writes the
// ribbon, lifted a little above the points so it lies on the surface under it without flicker,
// into its object's MeshFilter and MeshRenderer (added when missing); the window draws it as is.
class LineRenderer final : public Component {
public:
    static constexpr float LIFT = 0.03f;  // metres above the points

    void OnCreate() override;

    void SetPositions(std::vector<glm::vec3> positions);
    const std::vector<glm::vec3>& GetPositions() const { return m_positions; }
    size_t GetPositionCount() const { return m_positions.size(); }
    void SetWidthCurve(AnimationCurve curve);
    void SetWidth(float metres) { SetWidthCurve(AnimationCurve::Constant(metres)); }
    const AnimationCurve& GetWidthCurve() const { return m_widthCurve; }
    // Linear RGBA, passed to the MeshRenderer.
    void SetColor(const glm::vec4& color);
    const glm::vec4& GetColor() const { return m_color; }

private:
    void Rebuild();

    std::vector<glm::vec3> m_positions;
    AnimationCurve m_widthCurve = AnimationCurve::Constant(0.2f);
    glm::vec4 m_color{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace skid
