/*
 * Resetting just swaps in the start screen; no race state is touched.
 */
#include "screens/GameOverScreen.h"

#include "ui/screens/GameScreenManager.h"

namespace QNGameplay {

void GameOverScreen::ResetGame() {
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::START_SCREEN);
}

}  // namespace QNGameplay
