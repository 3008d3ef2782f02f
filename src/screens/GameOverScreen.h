#pragma once

#include "ui/screens/Screen.h"

namespace QNGameplay {

// Shown when a game ends without a level result; its button goes back to the start screen.
class GameOverScreen final : public UI::Screen {
public:
    static constexpr const char* RESET_BUTTON = "ResetButton";

    void ResetGame();
};

}  // namespace QNGameplay
