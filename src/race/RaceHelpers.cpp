/*
 * Turns a finishing place into won, passed or lost, with the rule in the two-argument form and the
 * settings lookup in the other.
 */
#include "race/RaceHelpers.h"

#include "core/Tessam.h"
#include "settings/GameSettings.h"
#include "settings/GameplaySettings.h"

namespace QNGameplay {

RaceHelpers::FinishedState RaceHelpers::GetFinishedState(int32_t pos) {
    const QNSettings::GameSettings* settings = QNCore::Tessam::GetGameSettings();
    // Stays 0 when a settings level is null, and every place from second on is then lost.
    int32_t winRequirement = 0;
    if (settings && settings->gameplaySettings && settings->gameplaySettings->levelFinishedSettings)
        winRequirement = settings->gameplaySettings->levelFinishedSettings->winRequirement;
    return GetFinishedState(pos, winRequirement);
}

RaceHelpers::FinishedState RaceHelpers::GetFinishedState(int32_t pos, int32_t winRequirement) {
    // First place wins whatever the requirement. With a requirement of 3, places 2 and 3 pass and
    // place 4 loses.
    if (pos == 1) return FinishedState::WON;
    return pos > winRequirement ? FinishedState::LOST : FinishedState::PASSED;
}

}  // namespace QNGameplay
