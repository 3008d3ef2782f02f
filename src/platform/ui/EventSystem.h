#pragma once

#include "platform/scene/MonoSingleton.h"
#include "platform/scene/Object.h"
#include "platform/ui/Selectable.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <string>

namespace skid::ui {

// Turns the primary pointer into presses of controls, once per frame. A press goes to the topmost
// graphic that takes presses under the pointer and from there to the nearest control on it or above
// it; the control is pressed when the pointer is released over it again. The pressed control is the
// one held down; the selected control the one the pointer last went down on (none after going down
// where there is none), so effects that follow every press (click sounds, haptics) can read it in
// the frame the pointer went down.
//
// Whatever asks first in a frame (the event system's own update, or game code reading it earlier
// in the same frame) has the frame's pointer handled, so the answer never depends on the order of
// components.
class EventSystem final : public MonoSingleton<EventSystem> {
public:
    // The scene's event system (created when there is none), or none without an engine.
    static EventSystem* Current() { return Instance(); }

    // The pointer went down this frame, and whether it went down on the interface (a graphic that
    // takes presses), which the game's own touch controls leave alone.
    bool IsPointerDownThisFrame();
    bool IsPointerDownOnUIThisFrame();
    // The control held down since the pointer went down on it; none once released.
    Selectable* GetPressedControl();
    Selectable* GetSelectedControl();
    void SetSelectedControl(Selectable* control) { m_selected = control; }

    // The topmost object that takes presses at a point (pixels from the bottom left), and the
    // usable control that a press there reaches; none for either when nothing is there.
    GameObject* RaycastTopmost(glm::vec2 screenPoint) const;
    Selectable* ControlAt(glm::vec2 screenPoint) const;

    // Headless runs and tests: presses the topmost active control whose object has this name, at
    // once, as a tap would. False when there is none or it cannot be used now.
    bool PressControl(const std::string& name);

    void OnUpdate() override { HandlePointer(); }

private:
    void HandlePointer();

    int64_t m_handledFrame = -1;
    bool m_pointerDownThisFrame = false;
    bool m_pointerDownOnUI = false;
    ObjectRef<Selectable> m_pressed;
    ObjectRef<Selectable> m_selected;
};

}  // namespace skid::ui
