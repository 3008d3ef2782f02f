#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNSettings {

// Raised when a new settings document is in use; subscribers re-read the settings they use.
class GameSettingsEvents {
public:
    static inline skid::Event<> GameSettingsUpdated;

    static void SendGameSettingsUpdatedEvent() { GameSettingsUpdated.Raise(); }
    static void ClearAll() { GameSettingsUpdated.Clear(); }
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("GameSettingsEvents", &ClearAll);
};

}  // namespace QNSettings
