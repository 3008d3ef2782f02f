#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <string>

namespace QNAds {

// How one show request ended, for whoever keeps a record of the ads a run showed.
struct AdRequestOutcome {
    std::string kind;      // "interstitial", "rewarded" or "playable"
    std::string location;  // as asked for
    std::string result;    // "shown", "not_shown", "failed", "finished", "skipped", "failed_no_internet"
};

// The ads' process-wide notifications. Subscribing returns the connection that unsubscribes;
// sending with no listener does nothing; a test fixture clears them with ClearAll.
class AdEvents {
public:
    static inline skid::Event<bool> RewardAdAvailability;
    static inline skid::Event<bool> InterstitialAdAvailability;
    static inline skid::Event<std::string> RewardAdShown;
    static inline skid::Event<std::string> RewardAdSkipped;
    static inline skid::Event<> PlayableAdShown;
    static inline skid::Event<std::string> InterstitialAdShown;
    static inline skid::Event<std::string> CrossPromotionAdShown;
    // Any ad is over: an interstitial closed, a rewarded video Finished or Skipped, a playable closed.
    static inline skid::Event<std::string> AdShown;
    // A show has just been asked of a provider; exactly one AdShown or AdFailedShow follows.
    static inline skid::Event<> AdStartedShow;
    static inline skid::Event<> AdFailedShow;
    static inline skid::Event<> InterstitialAboutToShow;
    // Each show request's one result.
    static inline skid::Event<AdRequestOutcome> AdRequestEnded;

    static void SendRewardAdAvailability(bool available) { RewardAdAvailability.Raise(available); }
    static void SendInterstitialAdAvailability(bool available) {
        InterstitialAdAvailability.Raise(available);
    }
    static void SendRewardAdShown(const std::string& location) { RewardAdShown.Raise(location); }
    static void SendRewardAdSkipped(const std::string& location) { RewardAdSkipped.Raise(location); }
    static void SendPlayableAdShown() { PlayableAdShown.Raise(); }
    static void SendInterstitialAdShown(const std::string& location) { InterstitialAdShown.Raise(location); }
    static void SendCrossPromotionAdShown(const std::string& location) {
        CrossPromotionAdShown.Raise(location);
    }
    static void SendAdShown(const std::string& location) { AdShown.Raise(location); }
    static void SendAdStartedShow() { AdStartedShow.Raise(); }
    static void SendAdFailedShow() { AdFailedShow.Raise(); }
    static void SendInterstitialAboutToShow() { InterstitialAboutToShow.Raise(); }
    static void SendAdRequestEnded(const AdRequestOutcome& outcome) { AdRequestEnded.Raise(outcome); }

    static void ClearAll() {
        RewardAdAvailability.Clear();
        InterstitialAdAvailability.Clear();
        RewardAdShown.Clear();
        RewardAdSkipped.Clear();
        PlayableAdShown.Clear();
        InterstitialAdShown.Clear();
        CrossPromotionAdShown.Clear();
        AdShown.Clear();
        AdStartedShow.Clear();
        AdFailedShow.Clear();
        InterstitialAboutToShow.Clear();
        AdRequestEnded.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("AdEvents", &ClearAll);
};

}  // namespace QNAds
