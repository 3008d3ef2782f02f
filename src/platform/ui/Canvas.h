#pragma once

#include "platform/scene/Component.h"

#include <glm/vec2.hpp>

namespace skid::ui {

// The root of a tree of interface elements and its place in the drawing order. Elements draw by
// the sorting layer of their nearest canvas, then by its sorting order, then in hierarchy order;
// whatever draws later is on top and receives the pointer first.
//
// A root canvas (none above it) covers a surface of GetPixelSize() pixels; its own size, in canvas
// units, is that divided by the scale factor of a CanvasScaler on the same object (1 without one).
// A canvas under another one is laid out like any other element.
class Canvas final : public Component {
public:
    // pixels: a portrait phone, the window's default size
    static constexpr glm::vec2 DEFAULT_PIXEL_SIZE{540.0f, 960.0f};

    int GetSortingLayerValue() const { return m_sortingLayerValue; }
    void SetSortingLayerValue(int value) { m_sortingLayerValue = value; }
    int GetSortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    // pixels; the window sets its drawable size here. Sizes that are not finite and positive are
    // ignored.
    glm::vec2 GetPixelSize() const { return m_pixelSize; }
    void SetPixelSize(glm::vec2 pixels);

    bool IsRootCanvas() const;
    // This canvas when it is a root, else the root canvas above it.
    const Canvas& GetRootCanvas() const;
    // Pixels per canvas unit of the root canvas.
    float GetScaleFactor() const;
    // canvas units: the root canvas's surface
    glm::vec2 GetSize() const;

private:
    int m_sortingLayerValue = 0;
    int m_sortingOrder = 0;
    glm::vec2 m_pixelSize = DEFAULT_PIXEL_SIZE;
};

}  // namespace skid::ui
