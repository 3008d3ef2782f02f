/*
 * Gates presses: Press() reaches the subclass's OnPressed() only while the control's own state and
 * the groups above it allow it.
 */
#include "platform/ui/Selectable.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"

namespace skid::ui {

bool Selectable::IsInteractable() const {
    return m_interactable && IsActiveAndEnabled() && !IsDestroyRequested() &&
           CanvasGroup::AllowsInteraction(GetGameObject());
}

bool Selectable::Press() {
    if (!IsInteractable()) return false;
    OnPressed();
    return true;
}

}  // namespace skid::ui
