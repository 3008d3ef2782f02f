/*
 * Turns a finishing place into won, passed or lost; one overload reads the limit from the settings
 * at each call, the other holds the rule itself.
 */
#include "gameplay/RaceHelpers.h"

#include "core/Tessam.h"
#include "settings/GameSettings.h"
#include "settings/GameplaySettings.h"

namespace QNGameplay {

int32_t RaceHelpers::WinRequirement() {
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (settings && settings->gameplaySettings && settings->gameplaySettings->levelFinishedSettings)
        return settings->gameplaySettings->levelFinishedSettings->winRequirement;
    return 0;
}

RaceHelpers::FinishedState RaceHelpers::GetFinishedState(int32_t pos) {
    return GetFinishedState(pos, WinRequirement());
}

RaceHelpers::FinishedState RaceHelpers::GetFinishedState(int32_t pos, int32_t winRequirement) {
    // Tested before the limit, so first place wins even when the requirement is 0.
    if (pos == 1) return FinishedState::WON;
    return pos > winRequirement ? FinishedState::LOST : FinishedState::PASSED;
}

}  // namespace QNGameplay
