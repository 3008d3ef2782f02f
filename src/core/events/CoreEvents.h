/*
 * Holds process-wide events for the back button, pause and quit, with a sender for each. Pause and
 * quit have separate high and low priority events, and nothing here links the two: whoever sends
 * them must raise the high one, let the services act, then raise the low one.
 */
#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNCore::Events {

// The framework's application events. High-priority listeners hear a pause or quit before the
// services handle it, low-priority ones after.
class CoreEvents {
public:
    static inline skid::Event<> SystemBackPressed;
    static inline skid::Event<bool> highPriorityOnApplicationPause;  // paused
    static inline skid::Event<bool> lowPriorityOnApplicationPause;
    static inline skid::Event<> highPriorityOnApplicationQuit;
    static inline skid::Event<> lowPriorityOnApplicationQuit;

    static void SendSystemBackPressedEvent() { SystemBackPressed.Raise(); }
    static void SendHighPriorityOnApplicationPauseEvent(bool paused) {
        highPriorityOnApplicationPause.Raise(paused);
    }
    static void SendLowPriorityOnApplicationPauseEvent(bool paused) {
        lowPriorityOnApplicationPause.Raise(paused);
    }
    static void SendHighPriorityOnApplicationQuitEvent() { highPriorityOnApplicationQuit.Raise(); }
    static void SendLowPriorityOnApplicationQuitEvent() { lowPriorityOnApplicationQuit.Raise(); }

    // Lists the events by hand, so a new event must be added here or its listeners survive a
    // reset.
    static void ClearAll() {
        SystemBackPressed.Clear();
        highPriorityOnApplicationPause.Clear();
        lowPriorityOnApplicationPause.Clear();
        highPriorityOnApplicationQuit.Clear();
        lowPriorityOnApplicationQuit.Clear();
    }
    // Exists for its initialiser, which registers ClearAll during static initialisation without
    // any explicit call.
    static inline const bool s_resetRegistered = skid::StaticResets::Register("CoreEvents", &ClearAll);
};

}  // namespace QNCore::Events
