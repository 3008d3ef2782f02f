/*
 * Plays the start-light sounds and passes the race start on to GameController; without a
 * controller, only the sound happens.
 */
#include "race/AnimEvents.h"

#include "gameplay/GameSounds.h"
#include "race/GameController.h"

namespace QNGameplay {

void AnimEvents::CountDown() {
    GameSounds::Play(GameSounds::LIGHT);
}

void AnimEvents::StartCarDriving() {
    GameSounds::Play(GameSounds::START_RACE);
    if (auto* gameController = GameController::Find()) gameController->RaceStarted();
}

}  // namespace QNGameplay
