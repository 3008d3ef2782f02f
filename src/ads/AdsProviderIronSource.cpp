/*
 * Connects the ad network's SDK to the shared callback lists of the provider base. Init starts the
 * SDK for the kinds of ad switched on and subscribes to their callbacks, each of which is passed
 * on through a static function of the base. The deal flags must therefore be set before Init.
 * Requests go the other way, straight to the SDK, except that an interstitial show with nothing
 * ready is answered here.
 */
#include "ads/AdsProviderIronSource.h"

#include "platform/log/Log.h"

namespace QNAds {

namespace {
// Copies the SDK's record into the game's own type, so that subscribers do not depend on SDK
// types.
AdPlacement FromRecord(const skid::AdSdk::Placement& record) {
    return AdPlacement(record.placementName, record.rewardName, record.rewardAmount);
}
}  // namespace

void AdsProviderIronSource::Init(skid::GameObject& parentObject) {
    using Unit = skid::AdSdk::AdUnit;
    // The user id and the receiver are handed over before the SDK is initialised below.
    m_sdk.SetUserId(m_userId);
    m_sdk.AttachReceiver(parentObject);
    // Built from the same flags as the subscriptions below, so both cover the same kinds. With
    // rewards and banners on, the list is rewarded video, then banner. The playable flag adds
    // nothing here.
    std::vector<Unit> units;
    if (m_dealInterstitials) units.push_back(Unit::INTERSTITIAL);
    if (m_dealRewards) units.push_back(Unit::REWARDED_VIDEO);
    if (m_dealBanners) units.push_back(Unit::BANNER);
    m_sdk.Init(APP_KEY, units);

    using Error = skid::AdSdk::Error;
    // Each connection is kept in this list, because clearing it is how OnDisable ends them. Init
    // appends without clearing, so a second call would deliver each callback twice.
    auto& subs = m_subscriptions;
    if (m_dealInterstitials) {
        subs.push_back(m_sdk.InterstitialReady.Subscribe([] { OnInterstitialAdReady(); }));
        subs.push_back(m_sdk.InterstitialLoadFailed.Subscribe(
            [](const Error& error) { OnInterstitialAdLoadFailed(error.description); }));
        subs.push_back(m_sdk.InterstitialShowSucceeded.Subscribe([] { OnInterstitialAdShowSucceeded(); }));
        subs.push_back(m_sdk.InterstitialShowFailed.Subscribe([](const Error& error) {
            // The event takes a single text, so code and description are joined: code 510 with
            // text "busy" becomes "510 : busy".
            OnInterstitialAdShowFailed(std::to_string(error.code) + " : " + error.description);
        }));
        subs.push_back(m_sdk.InterstitialClicked.Subscribe([] { OnInterstitialAdClicked(); }));
        subs.push_back(m_sdk.InterstitialOpened.Subscribe([] { OnInterstitialAdOpened(); }));
        // The SDK's close carries no data, so an empty ad unit is sent and the manager relies on
        // the location it asked for.
        subs.push_back(m_sdk.InterstitialClosed.Subscribe([] { OnInterstitialAdClosed(std::string()); }));
    }
    if (m_dealBanners) {
        subs.push_back(m_sdk.BannerLoaded.Subscribe([] { OnBannerAdLoaded(); }));
        subs.push_back(m_sdk.BannerLoadFailed.Subscribe(
            [](const Error& error) { OnBannerAdLoadFailed(error.description); }));
        subs.push_back(m_sdk.BannerClicked.Subscribe([] { OnBannerAdClicked(); }));
        subs.push_back(m_sdk.BannerScreenPresented.Subscribe([] { OnBannerAdScreenPresented(); }));
        subs.push_back(m_sdk.BannerScreenDismissed.Subscribe([] { OnBannerAdScreenDismissed(); }));
        subs.push_back(m_sdk.BannerLeftApplication.Subscribe([] { OnBannerAdLeftApplication(); }));
    }
    if (m_dealRewards) {
        subs.push_back(m_sdk.RewardedVideoOpened.Subscribe([] { OnRewardedVideoAdOpened(); }));
        subs.push_back(m_sdk.RewardedVideoClosed.Subscribe([] { OnRewardedVideoAdClosed(); }));
        subs.push_back(m_sdk.RewardedVideoAvailabilityChanged.Subscribe(
            [](bool available) { OnRewardedVideoAvailabilityChanged(available); }));
        subs.push_back(m_sdk.RewardedVideoStarted.Subscribe([] { OnRewardedVideoAdStarted(); }));
        subs.push_back(m_sdk.RewardedVideoEnded.Subscribe([] { OnRewardedVideoAdEnded(); }));
        subs.push_back(m_sdk.RewardedVideoRewarded.Subscribe(
            [](const skid::AdSdk::Placement& record) { OnRewardedVideoAdRewarded(FromRecord(record)); }));
        // Unlike the interstitial failure, the code stays a number, since the manager chooses the
        // result by it.
        subs.push_back(m_sdk.RewardedVideoShowFailed.Subscribe(
            [](const Error& error) { OnRewardedVideoAdShowFailed(error.code, error.description); }));
        subs.push_back(m_sdk.RewardedVideoClicked.Subscribe(
            [](const skid::AdSdk::Placement& record) { OnRewardedVideoAdClicked(FromRecord(record)); }));
    }
}

void AdsProviderIronSource::OnDisable() {
    m_subscriptions.clear();
}

void AdsProviderIronSource::LoadInterstitial() {
    // An interstitial already loaded is kept, and no second load is started on top of it.
    if (!m_sdk.IsInterstitialReady()) m_sdk.LoadInterstitial();
}

void AdsProviderIronSource::ShowInterstitial(const std::string& location) {
    if (m_sdk.IsInterstitialReady()) {
        m_sdk.ShowInterstitial(location);
        return;
    }
    // Nothing to show: a load is asked for, and the request is answered now rather than by a load
    // that may never come, so the manager's caller always hears back.
    m_sdk.LoadInterstitial();
    // Raised before this method returns, so the caller must have recorded its request as pending
    // before asking for the show. The text has the same "code : description" form as a failure
    // from the SDK.
    OnInterstitialAdShowFailed(std::to_string(skid::AdSdk::ERROR_NOTHING_READY) + " : no interstitial ready");
}

bool AdsProviderIronSource::IsRewardedVideoAvailable(const std::string& location) {
    // A capped placement is refused even when a video is loaded. An empty location names no
    // placement, so only the general availability counts.
    if (!location.empty() && m_sdk.IsRewardedVideoPlacementCapped(location)) return false;
    return m_sdk.IsRewardedVideoAvailable();
}

}  // namespace QNAds
