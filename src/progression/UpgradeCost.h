#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QNGameplay {

// How much each level of an upgrade costs, and when its button offers a level for a video.
struct UpgradeCost {
    bool exponential = false;  // wins over quadratic when both are set
    bool quadratic = false;
    int64_t initialValue = 0;  // coins for level 0
    float increaseValue = 0.0f;
    int32_t numberOfUpgradesUnaffordableBeforeFreeOffer = -1;  // negative: never
    std::string videoRewardAdLocation{};                       // empty: no video offers at all
    bool adPersistsWhenIgnored = false;
    int32_t gamesPlayedThisBootBeforeAdsOffered = 0;
    int32_t attemptsWhilstAvailableBeforeUpgradeHint = -1;  // -1: no hint count
    std::vector<float> manualEntry{};                       // per level; overrides the formula
};

}  // namespace QNGameplay
