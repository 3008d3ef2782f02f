#pragma once

#include "ui/screens/Screen.h"

namespace QNGameplay {

// Shown when a game ends without a level result; its button goes back to the start screen.
class GameOverScreen final : public UI::Screen {
public:
    void ResetGame();
};

}  // namespace QNGameplay
