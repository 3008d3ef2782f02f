#pragma once

#include "ads/AdsCheckCanShow.h"
#include "ads/AdsProviderBase.h"
#include "core/services/Services.h"
#include "platform/coroutine/Coroutine.h"
#include "platform/events/Event.h"
#include "platform/scene/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skid {
class AdSdk;
}

namespace QNAds {

class AdsProviderIronSource;

// The ads front end: decides whether an ad may be shown, asks the provider serving that kind of ad
// to load or show it, and turns the provider's callbacks into exactly one result per request. Each
// show that sends AdStartedShow ends in exactly one AdShown or AdFailedShow, so a listener that
// mutes the game for an ad is never left muted.
class AdsManager final : public skid::Component, public QNCore::IAds {
public:
    using VideoResult = QNCore::VideoResult;
    using BannerPosition = QNAds::BannerPosition;

    static constexpr const char* OBJECT_NAME = "AdsManager";
    static constexpr float REWARD_FAILED_WAIT = 2.0f;   // real seconds
    static constexpr float AD_RELOAD_WAIT_TIME = 5.0f;  // real seconds
    // real seconds: a show with no opened, started or failed callback by then has failed
    static constexpr float SHOW_ANSWER_TIMEOUT = 10.0f;
    static constexpr int ERROR_CODE_NO_INTERNET = 520;
    static constexpr const char* IRONSOURCE_NAME = "IronSource";
    static constexpr const char* MOPUB_NAME = "MoPub";
    static constexpr const char* APPONBOARD_NAME = "AppOnBoard";

    // `sdk`: the ad-mediation SDK behind the "IronSource" provider (none: that provider is a null
    // one). `vendorId`: the device's vendor identifier, the SDK's user id.
    AdsManager(skid::AdSdk* sdk, std::string vendorId);
    ~AdsManager() override;

    void Initialise();
    void SetGDPRManager(QNCore::IGDPR* gdprManager);

    void LoadInterstitial();
    bool IsInterstitialReady();
    bool CanShowIntersitial(const std::string& location);
    void TryToShowInterstitial(const std::string& location, std::function<void()> onFinish);

    bool CanShowUserRequestedAd(const std::string& location);
    void ShowUserRequestedAd(const std::string& location, std::function<void(VideoResult)> onFinish);
    bool CanShowPlayableAd(const std::string& location);
    void ShowPlayableAd(std::function<void(VideoResult)> onFinish, const std::string& location);

    void EnableBannerAds(bool enabled);
    bool AreBannerAdsEnabled() const { return m_bannerAdsEnabled; }
    void LoadBanner();
    void DestroyBanner();
    void SetBannerPosition(BannerPosition pos);
    void BannerDisplayedSuccess();
    void FailedLoadBanner();

    // milliseconds since 1970 UTC
    void GiveFreeNoAdsTime(int64_t timeToAdd);
    void SetFreeNoAdsTime(int64_t time) { m_freeNoAdsEndTime = time; }
    int64_t GetFreeNoAdsTime() const { return m_freeNoAdsEndTime; }
    bool DoesUserHaveFreeAdTime();

    // The first call also starts the providers' SDKs and the loads asked for before it: the ad
    // network hears nothing before it knows whether the player may be tracked.
    void SetConsent(bool consented);
    bool ProvidersStarted() const { return m_providersStarted; }

    bool AdStarted() const { return m_adStarted; }
    void OnAdStarted() { m_adStarted = true; }
    void OnAdFinished() { m_adStarted = false; }

    AdsProviderBase* GetInterstitialAdsProvider() const { return m_interstitialAdsProvider; }
    AdsProviderBase* GetRewardsAdsProvider() const { return m_rewardAdsProvider; }
    AdsProviderBase* GetBannerAdsProvider() const { return m_bannerAdsProvider; }
    AdsProviderBase* GetPlayableAdsProvider() const { return m_playableAdsProvider; }
    const std::vector<AdsProviderBase*>& GetAllProviders() const { return m_allProviders; }
    AdsCheckCanShow& GetCheckCanShow() { return *m_adsCheckCanShow; }

    // IAds, for the facade.
    bool CanShowInterstitialAd(const std::string& location) override { return CanShowIntersitial(location); }
    void ShowInterstitialAd(const std::string& location, std::function<void()> finished) override {
        TryToShowInterstitial(location, std::move(finished));
    }
    bool CanShowRewardAd(const std::string& location) override { return CanShowUserRequestedAd(location); }
    void ShowRewardAd(const std::string& location, std::function<void(VideoResult)> callback) override {
        ShowUserRequestedAd(location, std::move(callback));
    }
    void SetBannerAdsEnabled(bool enabled) override { EnableBannerAds(enabled); }
    bool IsAdShowing() override { return m_adStarted; }
    void DoOnApplicationPause(bool isPaused) override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    enum class ShowKind { NONE, INTERSTITIAL, REWARDED, PLAYABLE };

    AdsProviderBase* ProviderNamed(const std::string& name);
    void SubscribeToProviders();

    // The pending requests' ends: each runs its callback once, whatever it throws.
    void RunPendingInterstitial(const std::string& result);
    void RunPendingReward(VideoResult result);
    void RunPendingPlayable(VideoResult result);
    void FailPendingInterstitial(const std::string& error);

    void OnInterstitialReady();
    void OnInterstitialLoadFailed(const std::string& error);
    void OnInterstitialShowSucceeded();
    void OnInterstitialShowFailed(const std::string& error);
    void OnInterstitialClicked();
    void OnInterstitialOpened();
    void OnInterstitialClosed(const std::string& adUnit);

    void OnRewardedOpened();
    void OnRewardedStarted();
    void OnRewardedRewarded(const AdPlacement& placement);
    void OnRewardedClosed();
    void OnRewardedShowFailed(int errorCode, const std::string& error);
    void DeliverRewardFinished();
    skid::Coroutine SkippedWait();

    void OnPlayableStarted();
    void OnPlayableRewarded(const AdPlacement& placement);
    void OnPlayableClosed();
    void OnPlayableShowFailed(int errorCode, const std::string& error);

    void OnBannerLoaded();
    void OnBannerClicked();
    skid::Coroutine BannerWait();
    void StartBannerWait();

    skid::Coroutine ReloadInterstitialAfterWait();
    void StartWatchdog(ShowKind kind);
    void StopWatchdog();
    skid::Coroutine ShowWatchdog(ShowKind kind);

    skid::AdSdk* m_sdk = nullptr;
    std::string m_vendorId;
    std::vector<std::unique_ptr<AdsProviderBase>> m_ownedProviders;

    AdsProviderBase* m_interstitialAdsProvider = nullptr;
    AdsProviderBase* m_rewardAdsProvider = nullptr;
    AdsProviderBase* m_bannerAdsProvider = nullptr;
    AdsProviderBase* m_playableAdsProvider = nullptr;
    std::vector<AdsProviderBase*> m_allProviders;
    AdsProviderIronSource* m_ironsourceProvider = nullptr;
    std::function<void(VideoResult)> m_userRequestedVideoCallback;
    std::function<void(VideoResult)> m_playableAdVideoCallback;
    std::function<void()> m_interstitialCallback;
    // A request is pending from its show until its one result, whether or not it has a callback.
    bool m_interstitialPending = false;
    bool m_rewardPending = false;
    bool m_playablePending = false;
    bool m_adStarted = false;
    std::string m_currentInterstitialLocation;
    bool m_bannerAdsEnabled = false;
    bool m_rewardAdRewarded = false;
    bool m_rewardAdClosed = false;
    bool m_playableAdRewarded = false;
    std::string m_currentAdRewardLocation;
    std::string m_currentPlayableAdLocation;
    int64_t m_freeNoAdsEndTime = 0;
    bool m_bannerLoadingOrShowing = false;
    bool m_bannerLoaded = false;
    bool m_firstTimeBannerInit = true;
    float m_adReloadTime = AD_RELOAD_WAIT_TIME;
    skid::CoroutineHandle m_skippedWaitRoutine;
    skid::CoroutineHandle m_reloadRoutine;
    skid::CoroutineHandle m_bannerWaitRoutine;
    skid::CoroutineHandle m_watchdogRoutine;
    std::unique_ptr<AdsCheckCanShow> m_adsCheckCanShow;
    QNCore::IGDPR* m_gdprManager = nullptr;
    bool m_initialised = false;
    // The providers' SDKs start at the first SetConsent; loads asked for before it wait for it.
    bool m_providersStarted = false;
    bool m_interstitialLoadPending = false;
    bool m_bannerLoadPending = false;

    std::vector<skid::Connection> m_providerCallbacks;
    skid::Connection m_onProductsFetched;
    skid::Connection m_onInventoryFetched;
};

}  // namespace QNAds
