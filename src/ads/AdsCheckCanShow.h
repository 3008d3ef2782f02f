#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <map>
#include <string>

namespace QNCore {
class IGDPR;
}

namespace QNAds {

// The interstitial show rules: start delays, the spacing after a rewarded video and after any
// interstitial, and each location's own cool-down, all from the current settings document. "Now"
// is the engine's wall clock; the time since start is the engine's unscaled clock. The clocks are
// process-wide, in memory only, and start cleared at every launch.
class AdsCheckCanShow {
public:
    AdsCheckCanShow();

    bool CanShowAnyInterstitial() const;
    // milliseconds
    int64_t GetInterstitialGlobalCoolDown() const;
    bool CanShowInterstitialAtLocation(const std::string& location) const;
    void UpdateLastInterstialAdTime(const std::string& location);
    void UpdateLastRewardAdTime(const std::string& location);
    void SetGDPRManager(QNCore::IGDPR* gdprManager) { m_gdprManager = gdprManager; }

    static void ResetClocks();
    static inline const bool s_resetRegistered =
        skid::StaticResets::Register("AdsCheckCanShow", &ResetClocks);

private:
    static inline int64_t m_timeSinceLastRewardAd = 0;
    static inline int64_t m_timeSinceLastInterstitial = 0;
    static inline std::map<std::string, int64_t> m_timeSinceLastInterstitialAtLocation;

    QNCore::IGDPR* m_gdprManager = nullptr;
    skid::Connection m_onRewardAdShown;
    skid::Connection m_onInterstitialAdShown;
    skid::Connection m_onCrossPromotionAdShown;
};

}  // namespace QNAds
