/*
 * Defines the interface of an ad source together with the callback lists through which sources
 * report back. The manager's calls go down through the virtual methods, and a provider answers by
 * calling the static functions, which raise the matching event for its subscribers. The lists are
 * static, so all providers share them and a subscriber cannot tell from an event which provider
 * raised it. The flags saying which kinds of ad a provider deals with are meant to be set before
 * Init.
 */
#pragma once

#include "ads/AdPlacement.h"
#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"

#include <cstdint>
#include <string>

namespace skid {
class GameObject;
}

namespace QNAds {

// Where a banner sits (the ad network numbers them the same; there is no 0).
enum class BannerPosition : int32_t { TOP = 1, BOTTOM = 2 };

// One source of ads. The base itself is the null provider: it answers every question
// optimistically and does nothing. Every provider reports back through the process-wide callback
// lists below, which the ads manager subscribes to once.
class AdsProviderBase {
public:
    // Virtual so that a provider can be destroyed through a pointer to this base.
    virtual ~AdsProviderBase() = default;

    // These four only store a flag. The ad network provider reads its flags inside Init to pick ad
    // units and subscriptions, so a change made after that has no effect there.
    void SetDealInterstial(bool deal) { m_dealInterstitials = deal; }
    void SetDealRewards(bool deal) { m_dealRewards = deal; }
    void SetDealBanners(bool deal) { m_dealBanners = deal; }
    void SetDealPlayable(bool deal) { m_dealPlayable = deal; }

    virtual void Init(skid::GameObject& /*parentObject*/) {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void LoadInterstitial() {}
    // True although nothing can be shown: a request then gets as far as the show, where
    // AnswersShows tells the manager to complete it itself.
    virtual bool IsInterstitialReady() { return true; }
    // A provider that overrides this and answers shows must report success or failure later, or
    // the request is left to the manager's own time limit.
    virtual void ShowInterstitial(const std::string& /*location*/) {}
    // False means no limit applies, in line with the other optimistic answers.
    virtual bool IsInterstitialPlacementCapped(const std::string& /*location*/) { return false; }
    virtual bool IsRewardedVideoAvailable(const std::string& /*location*/) { return true; }
    virtual void ShowRewardedVideo(const std::string& /*location*/) {}
    virtual bool IsPlayableVideoAvailable(const std::string& /*location*/) { return true; }
    virtual void ShowPlayableVideo(const std::string& /*location*/) {}
    virtual void OnApplicationPause(bool /*isPaused*/) {}
    virtual void LoadBanner() {}
    virtual void SetBannerPosition(BannerPosition /*pos*/) {}
    virtual void DestroyBanner() {}
    virtual void SetConsent(bool /*consented*/) {}
    // The null provider never answers a show: the manager completes such a request itself.
    virtual bool AnswersShows() const { return false; }

    // Inline statics give one list per process, however many source files include this header,
    // with no separate definition. A list added here must also be added to ClearAll.
    static inline skid::Event<> OnInterstitialAdReadyEvent;
    static inline skid::Event<std::string> OnInterstitialAdLoadFailedEvent;
    static inline skid::Event<> OnInterstitialAdShowSucceededEvent;
    // Carries one text, so a provider that has an error code must put it into the string. The
    // rewarded and playable failures pass the code on its own.
    static inline skid::Event<std::string> OnInterstitialAdShowFailedEvent;
    static inline skid::Event<> OnInterstitialAdClickedEvent;
    static inline skid::Event<> OnInterstitialAdOpenedEvent;
    // The text is an ad unit, which a provider may leave empty, so subscribers should not count on
    // it to learn the shown location.
    static inline skid::Event<std::string> OnInterstitialAdClosedEvent;
    static inline skid::Event<> OnBannerAdLoadedEvent;
    static inline skid::Event<std::string> OnBannerAdLoadFailedEvent;
    static inline skid::Event<> OnBannerAdClickedEvent;
    static inline skid::Event<> OnBannerAdScreenPresentedEvent;
    static inline skid::Event<> OnBannerAdScreenDismissedEvent;
    static inline skid::Event<> OnBannerAdLeftApplicationEvent;
    static inline skid::Event<> OnRewardedVideoAdOpenedEvent;
    static inline skid::Event<AdPlacement> OnRewardedVideoAdRewardedEvent;
    static inline skid::Event<bool> OnRewardedVideoAvailabilityChangedEvent;
    // Says only that the video went away. Whether it was earned comes from the rewarded event,
    // which can arrive before or after this one.
    static inline skid::Event<> OnRewardedVideoAdClosedEvent;
    static inline skid::Event<> OnRewardedVideoAdStartedEvent;
    static inline skid::Event<> OnRewardedVideoAdEndedEvent;
    static inline skid::Event<int, std::string> OnRewardedVideoAdShowFailedEvent;
    static inline skid::Event<AdPlacement> OnRewardedVideoAdClickedEvent;
    static inline skid::Event<> OnPlayableVideoAdStartedEvent;
    static inline skid::Event<> OnPlayableVideoAdClosedEvent;
    static inline skid::Event<AdPlacement> OnPlayableVideoAdRewardedEvent;
    static inline skid::Event<AdPlacement> OnPlayableVideoAdClickedEvent;
    static inline skid::Event<int, std::string> OnPlayableVideoAdShowFailedEvent;

    // The functions from here on are the way in for providers, and tests call them to play the
    // network's part. They are static and need no provider instance.
    static void OnInterstitialAdReady() { OnInterstitialAdReadyEvent.Raise(); }
    static void OnInterstitialAdLoadFailed(const std::string& error) {
        OnInterstitialAdLoadFailedEvent.Raise(error);
    }
    static void OnInterstitialAdShowSucceeded() { OnInterstitialAdShowSucceededEvent.Raise(); }
    static void OnInterstitialAdShowFailed(const std::string& error) {
        OnInterstitialAdShowFailedEvent.Raise(error);
    }
    static void OnInterstitialAdClicked() { OnInterstitialAdClickedEvent.Raise(); }
    static void OnInterstitialAdOpened() { OnInterstitialAdOpenedEvent.Raise(); }
    static void OnInterstitialAdClosed(const std::string& adUnit) {
        OnInterstitialAdClosedEvent.Raise(adUnit);
    }
    static void OnBannerAdLoaded() { OnBannerAdLoadedEvent.Raise(); }
    static void OnBannerAdLoadFailed(const std::string& error) { OnBannerAdLoadFailedEvent.Raise(error); }
    static void OnBannerAdClicked() { OnBannerAdClickedEvent.Raise(); }
    static void OnBannerAdScreenPresented() { OnBannerAdScreenPresentedEvent.Raise(); }
    static void OnBannerAdScreenDismissed() { OnBannerAdScreenDismissedEvent.Raise(); }
    static void OnBannerAdLeftApplication() { OnBannerAdLeftApplicationEvent.Raise(); }
    static void OnRewardedVideoAdOpened() { OnRewardedVideoAdOpenedEvent.Raise(); }
    static void OnRewardedVideoAdRewarded(const AdPlacement& placement) {
        OnRewardedVideoAdRewardedEvent.Raise(placement);
    }
    static void OnRewardedVideoAvailabilityChanged(bool available) {
        OnRewardedVideoAvailabilityChangedEvent.Raise(available);
    }
    static void OnRewardedVideoAdClosed() { OnRewardedVideoAdClosedEvent.Raise(); }
    static void OnRewardedVideoAdStarted() { OnRewardedVideoAdStartedEvent.Raise(); }
    static void OnRewardedVideoAdEnded() { OnRewardedVideoAdEndedEvent.Raise(); }
    // The number is passed on untouched, because the manager picks the result from it: 520 gives a
    // no-internet failure, while 510 gives a plain one.
    static void OnRewardedVideoAdShowFailed(int errorCode, const std::string& error) {
        OnRewardedVideoAdShowFailedEvent.Raise(errorCode, error);
    }
    static void OnRewardedVideoAdClicked(const AdPlacement& placement) {
        OnRewardedVideoAdClickedEvent.Raise(placement);
    }
    static void OnPlayableVideoAdStarted() { OnPlayableVideoAdStartedEvent.Raise(); }
    static void OnPlayableVideoAdClosed() { OnPlayableVideoAdClosedEvent.Raise(); }
    static void OnPlayableVideoAdRewarded(const AdPlacement& placement) {
        OnPlayableVideoAdRewardedEvent.Raise(placement);
    }
    static void OnPlayableVideoAdClicked(const AdPlacement& placement) {
        OnPlayableVideoAdClickedEvent.Raise(placement);
    }
    static void OnPlayableVideoAdShowFailed(int errorCode, const std::string& error) {
        OnPlayableVideoAdShowFailedEvent.Raise(errorCode, error);
    }

    // Works on the shared lists, so it cuts off the subscribers of all providers at once; whoever
    // still wants events must subscribe again.
    static void ClearAll();
    // The value itself does not matter: initialising it makes the registration run at program
    // start, without any code having to call it.
    static inline const bool s_resetRegistered = skid::StaticResets::Register("AdsProviderBase", &ClearAll);

protected:
    // All start as false, so a provider deals with no kind of ad until it is told to.
    bool m_dealInterstitials = false;
    bool m_dealRewards = false;
    bool m_dealBanners = false;
    bool m_dealPlayable = false;
};

}  // namespace QNAds
