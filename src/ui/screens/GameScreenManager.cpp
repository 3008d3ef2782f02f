/*
 * Turns the game's screen identifiers into resource names and passes the stack operations to the
 * ScreenManager singleton. Without one, push and replace return null and pop does nothing.
 */
#include "ui/screens/GameScreenManager.h"

#include "ui/screens/ScreenManager.h"

namespace UI {

Screen* GameScreenManager::PushScreen(ScreenID screen, bool pushBehind) {
    ScreenManager* manager = ScreenManager::Instance();
    return manager ? manager->PushScreen(GetScreenName(screen), pushBehind) : nullptr;
}

Screen* GameScreenManager::ReplaceScreen(ScreenID screen, bool pushBehind) {
    ScreenManager* manager = ScreenManager::Instance();
    return manager ? manager->ReplaceScreen(GetScreenName(screen), pushBehind) : nullptr;
}

void GameScreenManager::PopScreen() {
    if (ScreenManager* manager = ScreenManager::Instance()) manager->PopScreen();
}

std::string GameScreenManager::GetScreenName(ScreenID screen) {
    // A negative identifier becomes a huge unsigned index, so one comparison covers both ends: -1
    // and 42 both give "NONE".
    const auto index = static_cast<size_t>(screen);
    return index < ScreenNames.size() ? ScreenNames[index] : ScreenNames[0];
}

}  // namespace UI
