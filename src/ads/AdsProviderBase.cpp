/*
 * Empties the callback lists shared by all ad providers, so that subscribers from one run are not
 * called in the next.
 */
#include "ads/AdsProviderBase.h"

namespace QNAds {

// The lists are named one by one, so a new event in the header needs its own line here, or its
// subscribers would survive the reset. Only subscribers are dropped; the events themselves stay
// usable.
void AdsProviderBase::ClearAll() {
    OnInterstitialAdReadyEvent.Clear();
    OnInterstitialAdLoadFailedEvent.Clear();
    OnInterstitialAdShowSucceededEvent.Clear();
    OnInterstitialAdShowFailedEvent.Clear();
    OnInterstitialAdClickedEvent.Clear();
    OnInterstitialAdOpenedEvent.Clear();
    OnInterstitialAdClosedEvent.Clear();
    OnBannerAdLoadedEvent.Clear();
    OnBannerAdLoadFailedEvent.Clear();
    OnBannerAdClickedEvent.Clear();
    OnBannerAdScreenPresentedEvent.Clear();
    OnBannerAdScreenDismissedEvent.Clear();
    OnBannerAdLeftApplicationEvent.Clear();
    OnRewardedVideoAdOpenedEvent.Clear();
    OnRewardedVideoAdRewardedEvent.Clear();
    OnRewardedVideoAvailabilityChangedEvent.Clear();
    OnRewardedVideoAdClosedEvent.Clear();
    OnRewardedVideoAdStartedEvent.Clear();
    OnRewardedVideoAdEndedEvent.Clear();
    OnRewardedVideoAdShowFailedEvent.Clear();
    OnRewardedVideoAdClickedEvent.Clear();
    OnPlayableVideoAdStartedEvent.Clear();
    OnPlayableVideoAdClosedEvent.Clear();
    OnPlayableVideoAdRewardedEvent.Clear();
    OnPlayableVideoAdClickedEvent.Clear();
    OnPlayableVideoAdShowFailedEvent.Clear();
}

}  // namespace QNAds
