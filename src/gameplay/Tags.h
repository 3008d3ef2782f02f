#pragma once

namespace QNGameplay {

// The object tags the race's parts recognise each other by in contacts.
class Tags {
public:
    // The player's car.
    static constexpr const char* PLAYER = "Player";
    // The track's barriers.
    static constexpr const char* WALL = "Wall";
};

}  // namespace QNGameplay
