#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace skid::ui {

// The platform's back action: the phone's back key, Escape in the desktop window (the window raises
// it), and in headless runs and tests a plain call to Raise().
class SystemBack {
public:
    static inline Event<> Pressed;

    static void Raise() { Pressed.Raise(); }

private:
    static void Clear() { Pressed.Clear(); }
    static inline const bool s_resetRegistered = StaticResets::Register("SystemBack", &Clear);
};

}  // namespace skid::ui
