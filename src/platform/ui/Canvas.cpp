/*
 * Converts a surface's pixel size into canvas units. Queries on a nested canvas first climb to the
 * root, because only the root's pixel size and the scaler on its object count. Both size setters
 * drop unusable values, so the divisions here don't meet a zero reference.
 */
#include "platform/ui/Canvas.h"

#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace skid::ui {

namespace {
bool UsableSize(glm::vec2 size) {
    return std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0.0f && size.y > 0.0f;
}
}  // namespace

void Canvas::SetPixelSize(glm::vec2 pixels) {
    if (UsableSize(pixels)) m_pixelSize = pixels;
}

bool Canvas::IsRootCanvas() const {
    Transform* parent = GetTransform().GetParent();
    return !parent || !parent->GetGameObject().GetComponentInParent<Canvas>();
}

const Canvas& Canvas::GetRootCanvas() const {
    const Canvas* root = this;
    // The climb goes on past the first canvas found, so the last one stored is the highest.
    for (Transform* t = GetTransform().GetParent(); t; t = t->GetParent())
        if (const Canvas* above = t->GetGameObject().GetComponent<Canvas>()) root = above;
    return *root;
}

float Canvas::GetScaleFactor() const {
    const Canvas& root = GetRootCanvas();
    const CanvasScaler* scaler = root.GetComponent<CanvasScaler>();
    return scaler ? scaler->ScaleFactor(root.m_pixelSize) : 1.0f;
}

// With 1080 x 1920 pixels, the default reference and match 0, the scale is 1080 / 540 = 2 and the
// size 540 x 960.
glm::vec2 Canvas::GetSize() const {
    return GetRootCanvas().m_pixelSize / GetScaleFactor();
}

void CanvasScaler::SetReferenceResolution(glm::vec2 resolution) {
    if (UsableSize(resolution)) m_referenceResolution = resolution;
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    if (std::isfinite(match)) m_matchWidthOrHeight = std::clamp(match, 0.0f, 1.0f);
}

float CanvasScaler::ScaleFactor(glm::vec2 pixelSize) const {
    if (!UsableSize(pixelSize)) return 1.0f;
    const glm::vec2 ratio = pixelSize / m_referenceResolution;
    if (m_screenMatchMode == ScreenMatchMode::EXPAND) return std::min(ratio.x, ratio.y);
    if (m_screenMatchMode == ScreenMatchMode::SHRINK) return std::max(ratio.x, ratio.y);
    // Blending the logarithms keeps a surface twice as wide and half as tall at scale 1 for match 0.5.
    const float logWidth = std::log2(pixelSize.x / m_referenceResolution.x);
    const float logHeight = std::log2(pixelSize.y / m_referenceResolution.y);
    // For 1080 x 960 pixels on a 540 x 960 reference the logarithms are 1 and 0, so match 0.5
    // gives 2^0.5, about 1.41.
    return std::exp2(logWidth + (logHeight - logWidth) * m_matchWidthOrHeight);
}

}  // namespace skid::ui
