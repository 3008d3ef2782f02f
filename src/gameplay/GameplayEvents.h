#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

namespace QNGameplay {

// The race's static hub: its components announce the moments of a race to each other without
// holding references. Subscribers keep the returned connection, so a component destroyed before the
// race scene is never called (a scene loaded again would otherwise call the old scene's objects).
class GameplayEvents {
public:
    static inline skid::Event<> GameStarted;
    static inline skid::Event<bool> LevelNumberSequence;  // true: show the level banner, false: hide it
    static inline skid::Event<> RaceStarted;
    static inline skid::Event<> FirstInputOfThisRace;
    static inline skid::Event<> PlayerFlicked;
    static inline skid::Event<> CameraReady;
    static inline skid::Event<int> RaceOver;  // the player's finishing position, 1 for first
    static inline skid::Event<> RestartedGame;

    static void SendGameStartedEvent() { GameStarted.Raise(); }
    static void SendLevelNumberSequence(bool show) { LevelNumberSequence.Raise(show); }
    static void SendRaceStarted() { RaceStarted.Raise(); }
    static void SendFirstInputOfThisRace() { FirstInputOfThisRace.Raise(); }
    static void SendPlayerFlickedEvent() { PlayerFlicked.Raise(); }
    static void SendCameraReady() { CameraReady.Raise(); }
    static void SendRaceOver(int pos) { RaceOver.Raise(pos); }
    static void SendRestartGameEvent() { RestartedGame.Raise(); }

    // Drops every subscriber of every event (test fixtures start from an empty hub).
    static void ClearAll() {
        GameStarted.Clear();
        LevelNumberSequence.Clear();
        RaceStarted.Clear();
        FirstInputOfThisRace.Clear();
        PlayerFlicked.Clear();
        CameraReady.Clear();
        RaceOver.Clear();
        RestartedGame.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("GameplayEvents", &ClearAll);
};

}  // namespace QNGameplay
