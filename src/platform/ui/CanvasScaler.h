#pragma once

#include "platform/scene/Component.h"

#include <glm/vec2.hpp>

namespace skid::ui {

// Scales a root canvas with the surface it covers, so a layout made for the reference resolution
// fits any screen. How the two sides' ratios (surface to reference) make the scale:
// - MATCH_WIDTH_OR_HEIGHT: the ratio of the width, of the height, or a geometric blend of both
//   (matchWidthOrHeight 0 = width, 1 = height);
// - EXPAND: the smaller ratio, so the canvas is at least the reference resolution on both sides
//   and a layout made for the reference is seen whole on a surface of any shape;
// - SHRINK: the larger ratio, so the canvas is at most the reference on both sides.
class CanvasScaler final : public Component {
public:
    enum class ScreenMatchMode { MATCH_WIDTH_OR_HEIGHT, EXPAND, SHRINK };

    // canvas units: the designers' layout size
    static constexpr glm::vec2 DEFAULT_REFERENCE_RESOLUTION{540.0f, 960.0f};

    ScreenMatchMode GetScreenMatchMode() const { return m_screenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { m_screenMatchMode = mode; }

    glm::vec2 GetReferenceResolution() const { return m_referenceResolution; }
    // Sizes that are not finite and positive are ignored.
    void SetReferenceResolution(glm::vec2 resolution);
    float GetMatchWidthOrHeight() const { return m_matchWidthOrHeight; }
    // Clamped to [0, 1]; not finite: ignored.
    void SetMatchWidthOrHeight(float match);

    // Pixels per canvas unit for a surface of `pixelSize` pixels (1 for an unusable surface).
    float ScaleFactor(glm::vec2 pixelSize) const;

private:
    ScreenMatchMode m_screenMatchMode = ScreenMatchMode::MATCH_WIDTH_OR_HEIGHT;
    glm::vec2 m_referenceResolution = DEFAULT_REFERENCE_RESOLUTION;
    float m_matchWidthOrHeight = 0.0f;
};

}  // namespace skid::ui
