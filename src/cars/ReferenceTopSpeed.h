#pragma once

#include <cstdint>

namespace QNGameplay {

// The reference top speed of a level (metres per second): the full flick boost of the player's
// car, and the speed the opponents' are a share of.
class ReferenceTopSpeed {
public:
    // Piecewise linear in the level, the last value holding past the last key.
    static float ForLevel(int32_t level);
    // For the level being played now.
    static float ForCurrentLevel();
};

}  // namespace QNGameplay
