#include "race/AnimEvents.h"

#include "gameplay/RaceSounds.h"
#include "race/GameController.h"

namespace QNGameplay {

void AnimEvents::CountDown() {
    RaceSounds::Play(RaceSounds::LIGHT);
}

void AnimEvents::StartCarDriving() {
    RaceSounds::Play(RaceSounds::START_RACE);
    if (auto* gameController = GameController::Find()) gameController->RaceStarted();
}

}  // namespace QNGameplay
