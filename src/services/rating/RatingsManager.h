#pragma once

#include "core/services/Services.h"

namespace QNRating {

class RatingInterface;

// Asks the player once per installation, after enough races, to rate the game with the star
// popup. Lives for the whole run; main thread only.
class RatingsManager final : public QNCore::IRating {
public:
    // In the save-data bucket "BUCKET_RATING": the prompt has been shown.
    static constexpr const char* RATING_SHOWN = "RATING_SHOWN";

    // `del` outlives the manager; none: there is no popup to show.
    void Initialise(RatingInterface* del);
    // Shows the star popup unless it was shown before, the prompt is off, the app was updated or
    // there have not been enough plays yet.
    void TryShowRatingsPopUp();
    void TryShowRatingPopUp() override { TryShowRatingsPopUp(); }

private:
    RatingInterface* m_delegate = nullptr;
};

}  // namespace QNRating
