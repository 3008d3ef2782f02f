#pragma once

#include "platform/scene/Component.h"

#include <glm/vec2.hpp>

namespace skid::ui {

// Scales a root canvas with the surface it covers, so a layout made for the reference resolution
// fits any screen: the scale is the surface-to-reference ratio of the width, of the height, or a
// geometric blend of both (matchWidthOrHeight 0 = width, 1 = height).
class CanvasScaler final : public Component {
public:
    // canvas units: the designers' layout size
    static constexpr glm::vec2 DEFAULT_REFERENCE_RESOLUTION{540.0f, 960.0f};

    glm::vec2 GetReferenceResolution() const { return m_referenceResolution; }
    // Sizes that are not finite and positive are ignored.
    void SetReferenceResolution(glm::vec2 resolution);
    float GetMatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    // Clamped to [0, 1]; not finite: ignored.
    void SetMatchWidthOrHeight(float match);

    // Pixels per canvas unit for a surface of `pixelSize` pixels (1 for an unusable surface).
    float ScaleFactor(glm::vec2 pixelSize) const;

private:
    glm::vec2 m_referenceResolution = DEFAULT_REFERENCE_RESOLUTION;
    float m_matchWidthOrHeight = 0.0f;
};

}  // namespace skid::ui
