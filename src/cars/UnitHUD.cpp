/*
 * Keeps a name label over a moving object by projecting the object's position through the chase
 * camera onto the canvas. Each late update checks that the target still exists, places the label,
 * sorts it among its sibling labels by depth, and writes one alpha made of the edge fade and the
 * overlap dimming. Labels read one another's stored depth and area alpha, so a label may compare
 * itself with a value from a sibling that has not updated yet this frame.
 */
#include "cars/UnitHUD.h"

#include "cars/IChaseCamera.h"
#include "gameplay/SceneInterface.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <glm/common.hpp>

#include <algorithm>
#include <optional>

namespace QNGameplay {

void UnitHUD::OnCreate() {
    m_canvas = GetGameObject().GetComponentInParent<skid::ui::Canvas>();
}

void UnitHUD::Init(skid::Transform* target, const std::string& name, bool isEnabled) {
    // A null target is accepted, but the label then removes itself at its next late update.
    m_target = target ? &target->GetGameObject() : nullptr;
    m_name = name;
    if (skid::ui::Text* text = m_nameText.Get()) text->SetText(name);
    GetGameObject().SetActive(isEnabled);
}

void UnitHUD::FadeOut() {
    if (auto* animator = GetComponent<skid::ui::Animator>()) animator->Play(DISAPPEAR_STATE);
}

glm::vec2 UnitHUD::CanvasPosition(const skid::Camera& camera, const glm::vec3& world, glm::vec2 canvasSize) {
    const glm::vec3 viewport = camera.WorldToViewportPoint(world);
    // Also catches a point exactly on the camera's plane, and NaN.
    if (!(viewport.z > 0.0f)) return {OFFSCREEN, OFFSCREEN};
    // Viewport coordinates start at a corner, canvas positions at the centre: on a canvas 1000
    // wide, x = 0.25 gives 250 - 500 = -250.
    return {viewport.x * canvasSize.x - canvasSize.x / 2.0f, viewport.y * canvasSize.y - canvasSize.y / 2.0f};
}

float UnitHUD::AlphaBelowEdge(float labelTop, float areaTop, float fadeDistance) {
    if (!(fadeDistance > 0.0f)) return labelTop <= areaTop ? 1.0f : 0.0f;
    // With a fade distance of 40 and the area's top at 800, a label top at 790 gives 10 / 40 =
    // 0.25.
    return std::clamp((areaTop - labelTop) / fadeDistance, 0.0f, 1.0f);
}

void UnitHUD::OnLateUpdate() {
    skid::GameObject* target = m_target.Get();
    if (!target || target->IsDestroyRequested()) {
        // Leaving the parent first takes the label out of its siblings' depth sort at once.
        GetTransform().SetParent(nullptr);
        GetScene().Destroy(&GetGameObject());
        return;
    }
    // Looked up again while missing, for a label that was put under its canvas after creation.
    if (!m_canvas) m_canvas = GetGameObject().GetComponentInParent<skid::ui::Canvas>();
    const skid::ui::Canvas* canvas = m_canvas.Get();
    const IChaseCamera* chase = SceneInterface<IChaseCamera>::Find();
    const skid::Camera* camera = chase ? chase->Camera() : nullptr;
    if (!canvas || !camera) return;
    const glm::vec3 world = target->GetTransform().GetPosition();
    m_depth = camera->WorldToViewportPoint(world).z;
    // Placement must come before the overlap test, which reads the label's rectangle on the
    // canvas.
    m_areaAlpha = PlaceInParentArea(CanvasPosition(*camera, world, canvas->GetSize()), canvas->GetSize());
    const bool covered = DrawOverFartherLabels();
    if (auto* group = GetComponent<skid::ui::CanvasGroup>())
        group->SetAlpha(m_areaAlpha * (covered ? m_overlappedAlpha : 1.0f));
}

float UnitHUD::PlaceInParentArea(glm::vec2 fromCanvasCentre, glm::vec2 canvasSize) {
    auto* rect = GetComponent<skid::ui::RectTransform>();
    const skid::Transform* parent = GetTransform().GetParent();
    const std::optional<skid::ui::Rect> area =
        parent ? skid::ui::UILayout::CanvasRect(parent->GetGameObject()) : std::nullopt;
    // Without a rectangle or an area there is no edge to fade at, so the position is used as it is
    // with full alpha. The off-screen marker is the largest float and takes this way too, with
    // alpha 0, rather than going through the area arithmetic.
    if (!rect || !area || fromCanvasCentre.x == OFFSCREEN) {
        if (rect)
            rect->SetAnchoredPosition(fromCanvasCentre);
        else
            GetTransform().SetLocalPosition({fromCanvasCentre.x, fromCanvasCentre.y, 0.0f});
        return fromCanvasCentre.x == OFFSCREEN ? 0.0f : 1.0f;
    }
    // The label's anchor in its parent's area, in canvas units from the canvas's bottom left.
    const glm::vec2 anchor =
        area->min + area->size * glm::mix(rect->GetAnchorMin(), rect->GetAnchorMax(), rect->GetPivot());
    const glm::vec2 onCanvas = fromCanvasCentre + canvasSize * 0.5f;
    rect->SetAnchoredPosition(onCanvas - anchor);
    const float height = rect->GetSizeDelta().y;
    // The pivot tells how much of the height lies above the position: 20 of 40 units for a centred
    // one.
    const float top = onCanvas.y + height * (1.0f - rect->GetPivot().y);
    return AlphaBelowEdge(top, area->Max().y, height);
}

bool UnitHUD::DrawOverFartherLabels() {
    const skid::Transform* parent = GetTransform().GetParent();
    if (!parent) return false;
    const std::optional<skid::ui::Rect> mine = skid::ui::UILayout::CanvasRect(GetGameObject());
    const auto overlaps = [](const skid::ui::Rect& a, const skid::ui::Rect& b) {
        return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
    };
    // Later siblings draw on top: this label goes after every label farther away. Labels at the
    // same depth keep their order, so none changes places from frame to frame.
    const int index = GetTransform().GetSiblingIndex();
    // The count of farther labels becomes this label's sibling index: with two farther ones it
    // moves to index 2.
    int farther = 0;
    bool covered = false;
    for (const skid::Transform* child : parent->Children()) {
        if (child == &GetTransform()) continue;
        const UnitHUD* other = child->GetGameObject().GetComponent<UnitHUD>();
        if (!other) continue;
        if (other->m_depth > m_depth || (other->m_depth == m_depth && child->GetSiblingIndex() < index)) {
            // A label that is not farther counts as nearer, and can cover this one if it is
            // visible and active. Its area alpha is tested, not its dimmed alpha, so a dimmed
            // label still covers.
            ++farther;
        } else if (mine && other->m_areaAlpha > 0.0f && child->GetGameObject().IsActiveInHierarchy()) {
            const std::optional<skid::ui::Rect> theirs =
                skid::ui::UILayout::CanvasRect(child->GetGameObject());
            covered = covered || (theirs && overlaps(*mine, *theirs));
        }
    }
    // Done after the loop because it changes the order being walked, and skipped when the place is
    // already right.
    if (farther != index) GetTransform().SetSiblingIndex(farther);
    return covered;
}

}  // namespace QNGameplay
