#pragma once

#include <cstdint>
#include <string>

namespace QNGameplay {

// What one finished race came to, kept from the finish until the next one.
struct RaceResult {
    int32_t level = 0;      // the track index raced; the player reads it plus 1
    std::string trackID;    // the track's clientID
    int position = 0;       // 1 for first
    float raceTime = 0.0f;  // game seconds from the banner closing to the finish
    int32_t coins = 0;      // the reward for the position, the race's crate coins included
};

}  // namespace QNGameplay
