#pragma once

#include "ui/popups/PopUpBase.h"

namespace QNRating {

// A plain two-button popup asking for a rating in the store; the game shows it only where it
// chooses to (the prompt itself uses the star popup).
class RatingPopUp final : public QNCore::UI::PopUpBase {
public:
    static constexpr const char* RESOURCE_NAME = "Prefabs/Popups/RatingPopUp";
    static constexpr const char* RATE_BUTTON = "RateButton";
    static constexpr const char* NOT_NOW_BUTTON = "NotNowButton";

    // Opens the store page when the settings give one, and closes either way.
    void OnRatePressed();
    void OnNotNowPressed();
};

}  // namespace QNRating
