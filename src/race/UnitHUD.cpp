/*
 * Keeps a name label over a scene object by projecting the object's position through the race
 * camera into canvas units on each late update. Init sets the target and the name; OnLateUpdate
 * then destroys the label if the target is gone, and otherwise moves it to what CanvasPosition
 * returns. Target and canvas are read through references that can come back null, so they are
 * checked again every time.
 */
#include "race/UnitHUD.h"

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"

namespace QNGameplay {

void UnitHUD::OnCreate() {
    m_canvas = GetGameObject().GetComponentInParent<skid::ui::Canvas>();
}

void UnitHUD::Init(skid::Transform* target, const std::string& name, bool isEnabled) {
    // A null target is accepted, but the next late update then removes the label.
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
    // A point behind the camera could otherwise land on screen. The negated test also sends a NaN
    // depth off screen.
    if (!(viewport.z > 0.0f)) return {OFFSCREEN, OFFSCREEN};
    // The viewport runs from 0 to 1 across the canvas, while the label is placed from the centre.
    // On a canvas 400 wide, x = 0.25 gives 100 - 200 = -100.
    return {viewport.x * canvasSize.x - canvasSize.x / 2.0f, viewport.y * canvasSize.y - canvasSize.y / 2.0f};
}

void UnitHUD::OnLateUpdate() {
    skid::GameObject* target = m_target.Get();
    if (!target || target->IsDestroyRequested()) {
        GetTransform().SetParent(nullptr);
        GetScene().Destroy(&GetGameObject());
        return;
    }
    // Covers a label that had no canvas above it when it was created.
    if (!m_canvas) m_canvas = GetGameObject().GetComponentInParent<skid::ui::Canvas>();
    const skid::ui::Canvas* canvas = m_canvas.Get();
    const skid::Camera* camera =
        GameController::HasInstance() ? GameController::Instance()->Camera() : nullptr;
    if (!canvas || !camera) return;
    const glm::vec2 position =
        CanvasPosition(*camera, target->GetTransform().GetPosition(), canvas->GetSize());
    if (auto* rect = GetComponent<skid::ui::RectTransform>())
        rect->SetAnchoredPosition(position);
    else
        GetTransform().SetLocalPosition({position.x, position.y, 0.0f});
}

}  // namespace QNGameplay
