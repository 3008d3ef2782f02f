#pragma once

#include "ui/screens/Screen.h"

namespace QNGameplay {

// The screen between races: its play button starts the next race.
class StartScreen final : public UI::Screen {
public:
    static constexpr const char* PLAY_BUTTON = "PlayButton";

    // Bound to the play button: the game screen takes this one's place and the race begins.
    void StartGame();

    void OnStart() override;
};

}  // namespace QNGameplay
