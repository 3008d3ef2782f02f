/*
 * Playing only replaces the screen; no level choice is passed along.
 */
#include "screens/LevelSelectScreen.h"

#include "ui/screens/GameScreenManager.h"

namespace QNGameplay {

void LevelSelectScreen::Play() {
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::START_SCREEN);
}

}  // namespace QNGameplay
