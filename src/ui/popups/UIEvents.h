#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNCore::UI {

// The popup system's notifications, with the number of popups alive afterwards.
class UIEvents {
public:
    static inline skid::Event<int> PopUpShown;
    static inline skid::Event<int> PopUpClosed;

    static void ClearAll() {
        PopUpShown.Clear();
        PopUpClosed.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("UIEvents", &ClearAll);
};

}  // namespace QNCore::UI
