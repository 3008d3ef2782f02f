/*
 * Requests the rating prompt on start; on play, replaces the screen before sending the
 * game-started event.
 */
#include "screens/StartScreen.h"

#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "ui/screens/GameScreenManager.h"

namespace QNGameplay {

void StartScreen::OnStart() {
    QNCore::Tessam::ShowRateUs();
}

void StartScreen::StartGame() {
    UI::GameScreenManager::ReplaceScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    GameplayEvents::SendGameStartedEvent();
}

}  // namespace QNGameplay
