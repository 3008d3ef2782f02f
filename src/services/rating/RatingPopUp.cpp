/*
 * Sends the player to the store page named in the settings, or just closes when they decline.
 */
#include "services/rating/RatingPopUp.h"

#include "core/Tessam.h"
#include "platform/log/Log.h"
#include "settings/GameSettings.h"

namespace QNRating {

void RatingPopUp::OnRatePressed() {
    // A second press while the popup is closing would open the store again.
    if (IsClosing()) return;
    const auto settings = QNCore::Tessam::GetGameSettings();
    // This build takes the Android branches of the settings.
    const std::string link =
        settings && settings->links ? settings->links->appstoreAndroidURL : std::string();
    if (link.empty())
        skid::Log::Warn("rating: the settings give no store link to open");
    else if (!QNCore::Tessam::OpenLink(link))
        skid::Log::Warn("rating: the store link could not be opened");
    // Closing does not depend on the link: a failure is only logged, and the player is not left
    // with a popup that does nothing.
    Close();
}

void RatingPopUp::OnNotNowPressed() {
    Close();
}

}  // namespace QNRating
