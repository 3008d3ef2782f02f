#pragma once

#include "platform/scene/Component.h"

namespace skid::ui {

// A part of the interface shown, faded or switched off as one: its alpha multiplies every graphic
// under it, and the flags of every group above a control decide whether the control can be used
// and whether presses reach anything under the group.
class CanvasGroup final : public Component {
public:
    float GetAlpha() const { return m_alpha; }
    // Clamped to [0, 1]; a value that is not a number is ignored.
    void SetAlpha(float alpha);
    bool IsInteractable() const { return m_interactable; }
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    bool BlocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_blocksRaycasts = blocks; }

    // Visible and usable, or invisible and let through.
    void Show();
    void Hide();
    bool IsShown() const { return m_alpha > 0.0f && m_blocksRaycasts; }

    // Over the object and its parents: whether every group lets controls be used, whether every
    // group lets presses through to it, and the product of their alphas.
    static bool AllowsInteraction(const GameObject& object);
    static bool AllowsRaycasts(const GameObject& object);
    static float EffectiveAlpha(const GameObject& object);

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
};

}  // namespace skid::ui
