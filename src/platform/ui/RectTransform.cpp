/*
 * Resolves layout on demand: a query recurses from the element up to its root canvas, then builds
 * one frame per level on the way back down. Rectangles in canvas units come from the final frame,
 * and pixels from the root's scale factor. Nothing is cached, so a moved parent or changed anchor
 * shows in the next query. Without a root canvas above there is no frame, and callers get nullopt
 * or null.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

#include <glm/common.hpp>

namespace skid::ui {

namespace {

// An element's own frame: its rectangle is `size` around the pivot, and a point p of that frame is
// at origin + scale * p on the canvas.
struct Frame {
    glm::vec2 origin{0.0f};  // canvas units: where the pivot is
    glm::vec2 scale{1.0f};   // canvas units per unit of the frame
    glm::vec2 size{0.0f};
    glm::vec2 pivot{0.5f};
    const Canvas* root = nullptr;
};

std::optional<Frame> FrameOf(const GameObject& object) {
    // The recursion ends here. The root's own transform isn't read, while a nested canvas falls
    // through and is laid out as an element.
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsRootCanvas()) {
        const glm::vec2 size = canvas->GetSize();
        return Frame{size * 0.5f, glm::vec2(1.0f), size, glm::vec2(0.5f), canvas};
    }
    const Transform* parent = object.GetTransform().GetParent();
    if (!parent) return std::nullopt;
    const std::optional<Frame> outer = FrameOf(parent->GetGameObject());
    if (!outer) return std::nullopt;

    // These values make an object without a rect transform fill its parent.
    glm::vec2 anchorMin{0.0f}, anchorMax{1.0f}, pivot{0.5f}, sizeDelta{0.0f};
    if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
        anchorMin = rect->GetAnchorMin();
        anchorMax = rect->GetAnchorMax();
        pivot = rect->GetPivot();
        sizeDelta = rect->GetSizeDelta();
    }
    const Transform& transform = object.GetTransform();
    // A frame's zero is its pivot. On one axis, take a parent of size 200 with pivot 0.5, and a
    // child with both anchors and pivot at 1, size delta 50 and local position -10. outerMin is
    // -100, the anchor point 100, the child's pivot 90 and its size 50, so it spans 40 to 90 at
    // scale 1.
    const glm::vec2 outerMin = -outer->size * outer->pivot;
    const glm::vec2 anchorPoint = outerMin + outer->size * glm::mix(anchorMin, anchorMax, pivot);
    const glm::vec2 position = anchorPoint + glm::vec2(transform.GetLocalPosition());
    Frame frame;
    frame.origin = outer->origin + outer->scale * position;
    // Scale is kept apart from size, so children anchor to the unscaled size and the scale isn't
    // applied twice.
    frame.scale = outer->scale * glm::vec2(transform.GetLocalScale());
    frame.size = outer->size * (anchorMax - anchorMin) + sizeDelta;
    frame.pivot = pivot;
    frame.root = outer->root;
    return frame;
}

Rect RectOf(const Frame& frame) {
    const glm::vec2 a = frame.origin + frame.scale * (-frame.size * frame.pivot);
    const glm::vec2 b = frame.origin + frame.scale * (frame.size * (glm::vec2(1.0f) - frame.pivot));
    // A negative scale swaps the two corners; the minimum and absolute value keep the rectangle's
    // size from going negative.
    return Rect{glm::min(a, b), glm::abs(b - a)};
}

}  // namespace

void RectTransform::SetAnchors(glm::vec2 anchorMin, glm::vec2 anchorMax) {
    m_anchorMin = anchorMin;
    m_anchorMax = anchorMax;
}

glm::vec2 RectTransform::GetAnchoredPosition() const {
    return glm::vec2(GetTransform().GetLocalPosition());
}

void RectTransform::SetAnchoredPosition(glm::vec2 position) {
    const glm::vec3 local = GetTransform().GetLocalPosition();
    // z is kept, as the layout uses only x and y.
    GetTransform().SetLocalPosition({position.x, position.y, local.z});
}

void RectTransform::StretchToParent() {
    m_anchorMin = glm::vec2(0.0f);
    m_anchorMax = glm::vec2(1.0f);
    m_sizeDelta = glm::vec2(0.0f);
}

std::optional<glm::vec2> RectTransform::GetSize() const {
    const std::optional<Frame> frame = FrameOf(GetGameObject());
    if (!frame) return std::nullopt;
    return frame->size;
}

std::optional<Rect> UILayout::CanvasRect(const GameObject& object) {
    const std::optional<Frame> frame = FrameOf(object);
    if (!frame) return std::nullopt;
    return RectOf(*frame);
}

std::optional<Rect> UILayout::ScreenRect(const GameObject& object) {
    const std::optional<Frame> frame = FrameOf(object);
    if (!frame) return std::nullopt;
    const Rect rect = RectOf(*frame);
    const float pixelsPerUnit = frame->root->GetScaleFactor();
    return Rect{rect.min * pixelsPerUnit, rect.size * pixelsPerUnit};
}

const Canvas* UILayout::RootCanvasOf(const GameObject& object) {
    const std::optional<Frame> frame = FrameOf(object);
    return frame ? frame->root : nullptr;
}

}  // namespace skid::ui
