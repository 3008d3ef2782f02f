#pragma once

#include "ui/screens/Screen.h"

namespace QNGameplay {

// The screen after the logo: the player's way into the game. Its play button leads to the start
// screen, where the next race is chosen by the player's progress.
class LevelSelectScreen final : public UI::Screen {
public:
    static constexpr const char* PLAY_BUTTON = "PlayButton";

    void Play();
};

}  // namespace QNGameplay
