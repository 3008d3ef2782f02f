#pragma once

namespace QNAds {

// The game's interstitial placements. The rewarded placements the game uses come from the
// settings document (each upgrade's video location).
struct AdLocations {
    static constexpr const char* BEFORE_RESULTS = "before_results";
    static constexpr const char* AFTER_RESULTS = "after_results";
    static constexpr const char* REWARD_AD_UPGRADE = "reward_upgrade";
};

}  // namespace QNAds
