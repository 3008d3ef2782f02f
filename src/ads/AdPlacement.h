#pragma once

#include <string>
#include <utility>

namespace QNAds {

// What a rewarded placement grants, as the ad network reports it.
class AdPlacement {
public:
    AdPlacement() = default;
    AdPlacement(std::string placement, std::string reward, int amount)
        : placementName(std::move(placement)), rewardName(std::move(reward)), rewardAmount(amount) {}

    const std::string& getPlacementName() const { return placementName; }
    const std::string& getRewardName() const { return rewardName; }
    int getRewardAmount() const { return rewardAmount; }

    std::string placementName;
    std::string rewardName;
    int rewardAmount = 0;
};

}  // namespace QNAds
