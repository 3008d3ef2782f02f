#pragma once

#include "platform/scene/Component.h"

#include <glm/vec2.hpp>

#include <optional>

namespace skid::ui {

class Canvas;

// An axis-aligned rectangle: the corner with the smallest coordinates and the size.
struct Rect {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};

    glm::vec2 Max() const { return min + size; }
    glm::vec2 Center() const { return min + size * 0.5f; }
    // Edges included, so a point on the border of two touching rectangles is in both.
    bool Contains(glm::vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x && point.y <= min.y + size.y;
    }
};

// Where an element sits inside its parent's rectangle. The anchors are fractions of the parent's
// rectangle (0,0 its bottom left, 1,1 its top right); anchors apart stretch the element with the
// parent. The pivot is the fraction of the element's own rectangle that the anchored position
// places, and the point its scale works about. The anchored position is the object's local
// position (x, y), so moving the transform moves the element; the local scale (x, y) scales it and
// everything under it. Rotation is not part of the layout.
//
// An object under a canvas without a rect transform fills its parent.
class RectTransform final : public Component {
public:
    glm::vec2 GetAnchorMin() const { return m_anchorMin; }
    glm::vec2 GetAnchorMax() const { return m_anchorMax; }
    void SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax);
    glm::vec2 GetPivot() const { return m_pivot; }
    void SetPivot(glm::vec2 pivot) { m_pivot = pivot; }
    // canvas units added to the anchored part of the size
    glm::vec2 GetSizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(glm::vec2 sizeDelta) { m_sizeDelta = sizeDelta; }
    // canvas units
    glm::vec2 GetAnchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 position);
    // Anchors at the parent's corners and no size delta: the element covers its parent.
    void StretchToParent();

    // canvas units, before scaling; none when the element is not under a canvas
    std::optional<glm::vec2> GetSize() const;

private:
    glm::vec2 m_anchorMin{0.5f, 0.5f};
    glm::vec2 m_anchorMax{0.5f, 0.5f};
    glm::vec2 m_pivot{0.5f, 0.5f};
    glm::vec2 m_sizeDelta{100.0f, 100.0f};
};

// Where elements end up. Canvas units count from the root canvas's bottom left; pixels from the
// bottom left of the surface the root canvas covers, like pointer positions.
class UILayout {
public:
    // none when the object is not under a canvas
    static std::optional<Rect> CanvasRect(const GameObject& object);
    static std::optional<Rect> ScreenRect(const GameObject& object);
    // The root canvas the object is laid out on, or none.
    static const Canvas* RootCanvasOf(const GameObject& object);
};

}  // namespace skid::ui
