/*
 * Finds what lies under the pointer and turns a press and release over the same control into one
 * Press(). The pointer state queries first run HandlePointer(), which works once per frame and
 * leaves its results in the members they read. Hit tests walk the canvases afresh and keep the hit
 * with the highest draw key. PressControl() searches by name instead and doesn't test what covers
 * the control.
 */
#include "platform/ui/EventSystem.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasTraversal.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"

#include <vector>

namespace skid::ui {

namespace {

bool TakesPresses(const GameObject& object) {
    for (const Graphic* graphic : object.GetComponents<Graphic>())
        if (graphic->IsEnabled() && graphic->IsRaycastTarget()) return true;
    return false;
}

}  // namespace

GameObject* EventSystem::RaycastTopmost(glm::vec2 screenPoint) const {
    GameObject* topmost = nullptr;
    DrawKey topKey;
    ForEachOnCanvas(GetScene(), [&](GameObject& object, const DrawKey& key) {
        // The first hit is taken whatever its key, since topKey then holds only defaults and a
        // canvas may have a negative layer or order.
        if (topmost && key < topKey) return;
        if (!TakesPresses(object) || !CanvasGroup::AllowsRaycasts(object)) return;
        const std::optional<Rect> rect = UILayout::ScreenRect(object);
        if (!rect || !rect->Contains(screenPoint)) return;
        topmost = &object;
        topKey = key;
    });
    return topmost;
}

Selectable* EventSystem::ControlAt(glm::vec2 screenPoint) const {
    GameObject* hit = RaycastTopmost(screenPoint);
    if (!hit) return nullptr;
    Selectable* control = hit->GetComponentInParent<Selectable>();
    // An unusable nearest control swallows the press; the search doesn't go on to a control
    // further up.
    return control && control->IsInteractable() ? control : nullptr;
}

void EventSystem::HandlePointer() {
    const int64_t frame = Time::frameCount();
    if (frame == m_handledFrame) return;
    // Marked before the work, so a listener run by Press() below that queries this object doesn't
    // handle the same frame again.
    m_handledFrame = frame;

    const PointerState& pointer = Input::Pointer();
    m_pointerDownThisFrame = pointer.pressedThisFrame;
    m_pointerDownOnUI = false;
    // Down is handled before up, so a tap that starts and ends within one frame still presses its
    // control.
    if (pointer.pressedThisFrame) {
        m_pointerDownOnUI = RaycastTopmost(pointer.position) != nullptr;
        m_pressed = ControlAt(pointer.position);
        m_selected = m_pressed;
    }
    if (pointer.releasedThisFrame) {
        Selectable* pressed = m_pressed.Get();
        m_pressed.Reset();
        // A press dragged off the control before release is a change of mind, not a tap.
        if (pressed && ControlAt(pointer.position) == pressed) pressed->Press();
    }
}

bool EventSystem::IsPointerDownThisFrame() {
    HandlePointer();
    return m_pointerDownThisFrame;
}

bool EventSystem::IsPointerDownOnUIThisFrame() {
    HandlePointer();
    return m_pointerDownOnUI;
}

Selectable* EventSystem::GetPressedControl() {
    HandlePointer();
    return m_pressed.Get();
}

Selectable* EventSystem::GetSelectedControl() {
    HandlePointer();
    return m_selected.Get();
}

bool EventSystem::PressControl(const std::string& name) {
    Selectable* topmost = nullptr;
    DrawKey topKey;
    ForEachOnCanvas(GetScene(), [&](GameObject& object, const DrawKey& key) {
        if (object.GetName() != name || (topmost && key < topKey)) return;
        if (Selectable* control = object.GetComponent<Selectable>()) {
            topmost = control;
            topKey = key;
        }
    });
    // Only the topmost match is tried, even if a lower one with the same name is usable.
    if (!topmost || !topmost->IsInteractable()) return false;
    m_selected = topmost;
    return topmost->Press();
}

}  // namespace skid::ui
