#pragma once

#include "platform/events/Event.h"

#include <string>
#include <vector>

namespace skid {

class GameObject;

// The ad-mediation SDK as the game sees it: the operations it is asked and the callbacks it raises.
// Callbacks reach the game through the SDK's receiver component (AttachReceiver) on the main
// thread; a subscriber keeps its connection, so one that has unsubscribed is never called.
class AdSdk {
public:
    // Error codes the SDK reports beside its description.
    static constexpr int ERROR_NO_INTERNET = 520;
    static constexpr int ERROR_NO_FILL = 509;
    static constexpr int ERROR_SHOW_FAILED = 510;
    static constexpr int ERROR_NOTHING_READY = 1022;

    struct Error {
        int code = 0;
        std::string description;
    };
    // The SDK's placement record: what a rewarded placement grants.
    struct Placement {
        std::string placementName;
        std::string rewardName;
        int rewardAmount = 0;
    };
    enum class AdUnit { INTERSTITIAL, REWARDED_VIDEO, BANNER };
    enum class BannerSize { STANDARD };
    // Numbered as the SDK numbers them.
    enum class BannerPosition : int { TOP = 1, BOTTOM = 2 };

    virtual ~AdSdk() = default;

    virtual void SetUserId(const std::string& userId) = 0;
    virtual void Init(const std::string& appKey, const std::vector<AdUnit>& adUnits) = 0;
    // Adds the SDK's callback receiver component to `object`.
    virtual void AttachReceiver(GameObject& object) = 0;

    virtual bool IsInterstitialReady() = 0;
    virtual void LoadInterstitial() = 0;
    virtual void ShowInterstitial(const std::string& placementName) = 0;
    virtual bool IsInterstitialPlacementCapped(const std::string& placementName) = 0;

    virtual bool IsRewardedVideoAvailable() = 0;
    virtual bool IsRewardedVideoPlacementCapped(const std::string& placementName) = 0;
    virtual void ShowRewardedVideo(const std::string& placementName) = 0;

    virtual void OnApplicationPause(bool paused) = 0;
    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DestroyBanner() = 0;
    virtual void SetConsent(bool consented) = 0;

    Event<> InterstitialReady;
    Event<Error> InterstitialLoadFailed;
    Event<> InterstitialShowSucceeded;
    Event<Error> InterstitialShowFailed;
    Event<> InterstitialClicked;
    Event<> InterstitialOpened;
    Event<> InterstitialClosed;

    Event<> BannerLoaded;
    Event<Error> BannerLoadFailed;
    Event<> BannerClicked;
    Event<> BannerScreenPresented;
    Event<> BannerScreenDismissed;
    Event<> BannerLeftApplication;

    Event<> RewardedVideoOpened;
    Event<> RewardedVideoClosed;
    Event<bool> RewardedVideoAvailabilityChanged;
    Event<> RewardedVideoStarted;
    Event<> RewardedVideoEnded;
    Event<Placement> RewardedVideoRewarded;
    Event<Error> RewardedVideoShowFailed;
    Event<Placement> RewardedVideoClicked;
};

}  // namespace skid
