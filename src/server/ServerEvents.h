#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <memory>

namespace QNServer {

class Player;

// The server client's process-wide notifications. Subscribers keep the connection, so a
// destroyed subscriber is never called; a test fixture clears them with ClearAll.
class ServerEvents {
public:
    // A new player was created on the server (none when its answer carried no player record).
    static inline skid::Event<std::shared_ptr<Player>> NewPlayer;
    static inline skid::Event<> ServerRecievedCountryCode;
    static inline skid::Event<> PlayableAdShown;

    static void SendNewPlayer(std::shared_ptr<Player> player) { NewPlayer.Raise(std::move(player)); }
    static void SendServerRecievedCountryCode() { ServerRecievedCountryCode.Raise(); }
    static void SendPlayableAdShown() { PlayableAdShown.Raise(); }

    static void ClearAll() {
        NewPlayer.Clear();
        ServerRecievedCountryCode.Clear();
        PlayableAdShown.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("ServerEvents", &ClearAll);
};

}  // namespace QNServer
