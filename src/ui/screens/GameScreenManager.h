#pragma once

#include "ui/screens/Screen.h"
#include "ui/screens/ScreenID.h"

#include <array>
#include <string>

namespace UI {

// The screen stack by the game's screen identifiers.
class GameScreenManager {
public:
    using ScreenID = UI::ScreenID;

    // Resource names by identifier. The game-over screen's name ends in "nn": its template is
    // registered under exactly that name.
    static constexpr std::array<const char*, 6> ScreenNames = {
        "NONE",
        "Prefabs/Screens/StartScreen",
        "Prefabs/Screens/GameScreen",
        "Prefabs/Screens/LevelCompleteScreen",
        "Prefabs/Screens/GameOverScreenn",
        "Prefabs/Screens/LevelSelectScreen",
    };

    static Screen* PushScreen(ScreenID screen, bool pushBehind = false);
    static Screen* ReplaceScreen(ScreenID screen, bool pushBehind = false);
    static void PopScreen();
    // "NONE" for an identifier outside the table.
    static std::string GetScreenName(ScreenID screen);
};

}  // namespace UI
