#pragma once

#include "platform/scene/Component.h"

namespace skid::ui {

// A control the player can press (buttons and toggles). Pointer presses reach it through a graphic
// on it or under it; the event system and the headless press both go through Press().
class Selectable : public Component {
public:
    bool GetInteractable() const { return m_interactable; }
    void SetInteractable(bool interactable) { m_interactable = interactable; }
    // Its own flag, enabled, active in the hierarchy and allowed by every group above it.
    bool IsInteractable() const;

    // One press of the control, as a tap on it would give. False, and nothing happens, when it
    // cannot be used now.
    bool Press();

protected:
    virtual void OnPressed() = 0;

private:
    bool m_interactable = true;
};

}  // namespace skid::ui
