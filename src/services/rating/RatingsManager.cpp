/*
 * Decides whether this is the moment to ask for a rating, by a row of checks that each end the
 * attempt quietly. Only when the star popup has really appeared is the saved flag set, and that
 * flag stops every later attempt.
 */
#include "services/rating/RatingsManager.h"

#include "core/Tessam.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/log/Log.h"
#include "services/rating/RatePopUp.h"
#include "services/rating/RatingInterface.h"
#include "settings/GameSettings.h"
#include "ui/popups/PopUpBase.h"

#include <string>

namespace QNRating {

void RatingsManager::Initialise(RatingInterface* del) {
    m_delegate = del;
}

void RatingsManager::TryShowRatingsPopUp() {
    using QNCore::Tessam;
    if (Tessam::GetBool(RATING_SHOWN, false)) return;
    const auto settings = Tessam::GetGameSettings();
    const QNSettings::RatingsSettings* ratings = settings ? settings->ratingsSettings.get() : nullptr;
    if (!ratings || !QNSettings::GameSettingsExtensions::GetRatingEnabled(*ratings)) return;
    const QNCore::Stats::UseStatsManager* stats = QNCore::Umbrella::Instance().Core().GetUseStats();
    // Without play statistics there is no telling how much was played, so the player is not asked.
    if (!stats || stats->GetHasBeenUpdated()) return;
    // The limit itself is enough: with showAfterXGames at 5, four plays return here and five go
    // on.
    if (stats->GetTotalNumberOfPlays() < ratings->showAfterXGames) return;
    const std::string popupTemplate = m_delegate ? m_delegate->GetRatingTemplateObject() : std::string();
    if (popupTemplate.empty()) return;
    // A failed attempt returns before the flag is set, so a later call may try again.
    if (!QNCore::UI::PopUpBase::ShowPopup<RatePopUp>(popupTemplate)) {
        skid::Log::Warn("rating: the star popup \"{}\" could not be shown", popupTemplate);
        return;
    }
    // On the disk at once: a game killed before its next pause must not ask a second time.
    Tessam::SetBool(RATING_SHOWN, true);
    if (!Tessam::Save()) skid::Log::Error("rating: that the prompt was shown did not reach the disk");
    skid::Log::Info("rating: the star popup is shown after {} plays", stats->GetTotalNumberOfPlays());
}

}  // namespace QNRating
