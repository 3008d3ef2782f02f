#pragma once

#include <cstdint>

namespace UI {

// The game's screens (stored and sent as numbers: never renumber).
enum class ScreenID : int32_t {
    NONE = 0,
    START_SCREEN = 1,
    GAMEPLAY_SCREEN = 2,
    LEVEL_COMPLETE = 3,
    GAME_OVER = 4,
    LEVEL_SELECT = 5,
};

}  // namespace UI
