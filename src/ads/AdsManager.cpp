/*
 * Turns requests for interstitials, rewarded videos, playables and banners into calls on the
 * provider chosen for each kind, and turns provider events back into results, ad events and
 * analytics. Initialise picks the providers and subscribes to their events; the first SetConsent
 * after it starts them and releases the loads held until then. A full-screen show sets its pending
 * flag, sends AdStartedShow and starts a watchdog before the provider is called, and a provider
 * callback, the watchdog or a newer request then ends it through one of the RunPending methods.
 * Those clear the request's state before running the caller's callback, so the callback may ask
 * for another ad. Banners follow their own cycle of load, wait and retry around LoadBanner.
 */
#include "ads/AdsManager.h"

#include "ads/AdEvents.h"
#include "ads/AdsProviderIronSource.h"
#include "core/Tessam.h"
#include "core/stats/UseStatsManager.h"
#include "core/utils/TimeUtils.h"
#include "market/MarketEvents.h"
#include "platform/log/Log.h"
#include "server/ServerEvents.h"
#include "settings/GameSettings.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

namespace QNAds {

namespace {

constexpr const char* KIND_INTERSTITIAL = "interstitial";
constexpr const char* KIND_REWARDED = "rewarded";
constexpr const char* KIND_PLAYABLE = "playable";

void SendAnalytics(const std::string& name, QNCore::AnalyticsParams params = {}) {
    QNCore::Umbrella::Instance().Analytics().SendEvent(name, params);
}

QNCore::AnalyticsParams At(const std::string& location) {
    QNCore::AnalyticsParams params;
    params.Set("location", location);
    return params;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Failed leaves the switch and shares the last return, so a value outside the enum is also
// reported as "failed". With no default case, a compiler can warn when a new enumerator is left
// out.
const char* ResultName(QNCore::VideoResult result) {
    switch (result) {
        case QNCore::VideoResult::Finished:
            return "finished";
        case QNCore::VideoResult::Skipped:
            return "skipped";
        case QNCore::VideoResult::FailedNoInternet:
            return "failed_no_internet";
        case QNCore::VideoResult::Failed:
            break;
    }
    return "failed";
}

// Reports the end of a request, including one refused before anything was shown. The RunPending
// methods call it ahead of the caller's callback, so listeners hear the result first.
void Outcome(const char* kind, const std::string& location, const std::string& result) {
    AdEvents::SendAdRequestEnded({kind, location, result});
}

// A caller's callback may throw; the manager goes on either way.
template <typename Callback, typename... Args>
void RunGuarded(const char* what, Callback& callback, Args... args) {
    // A request may come without a callback; calling an empty std::function would throw
    // std::bad_function_call.
    if (!callback) return;
    try {
        callback(args...);
    } catch (const std::exception& error) {
        skid::Log::Error("ads: the {} callback threw: {}", what, error.what());
    } catch (...) {
        skid::Log::Error("ads: the {} callback threw", what);
    }
}

}  // namespace

AdsManager::AdsManager(skid::AdSdk* sdk, std::string vendorId)
    : m_sdk(sdk), m_vendorId(std::move(vendorId)) {}

AdsManager::~AdsManager() = default;

// Finds the provider for a configured name, ignoring case, so "ironsource" and "IronSource" give
// the same one. That provider is created once and shared by the kinds that name it. Any other
// name, or a missing SDK, gets a new plain AdsProviderBase on each call, so those kinds do not
// share an object.
AdsProviderBase* AdsManager::ProviderNamed(const std::string& name) {
    if (m_sdk && Lower(name) == Lower(IRONSOURCE_NAME)) {
        if (!m_ironsourceProvider) {
            auto provider = std::make_unique<AdsProviderIronSource>(*m_sdk, m_vendorId);
            // The raw pointer is taken before the move empties the unique_ptr. It stays valid as
            // m_ownedProviders grows, because the vector moves the owning pointers and not the
            // providers.
            m_ironsourceProvider = provider.get();
            m_ownedProviders.push_back(std::move(provider));
        }
        return m_ironsourceProvider;
    }
    m_ownedProviders.push_back(std::make_unique<AdsProviderBase>());
    return m_ownedProviders.back().get();
}

void AdsManager::Initialise() {
    // A second call would create further providers and subscribe twice, so each event would be
    // handled two times.
    if (m_initialised) return;
    m_initialised = true;
    m_adsCheckCanShow = std::make_unique<AdsCheckCanShow>();

    // A section lacking a name gives that kind its default, as a document without the section does.
    std::string interstitial = IRONSOURCE_NAME, banner = IRONSOURCE_NAME, reward = IRONSOURCE_NAME,
                playable = APPONBOARD_NAME;
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (const QNSettings::AdsPlacementProvider* names =
            settings ? settings->adsPlacementProvider.get() : nullptr) {
        if (!names->interstitial.empty()) interstitial = names->interstitial;
        if (!names->banner.empty()) banner = names->banner;
        if (!names->reward.empty()) reward = names->reward;
        if (!names->playable.empty()) playable = names->playable;
    }
    m_interstitialAdsProvider = ProviderNamed(interstitial);
    m_bannerAdsProvider = ProviderNamed(banner);
    m_rewardAdsProvider = ProviderNamed(reward);
    m_playableAdsProvider = ProviderNamed(playable);
    // One object can receive several of these flags: with an SDK and the default names, the same
    // provider deals with interstitials, banners and rewards.
    m_interstitialAdsProvider->SetDealInterstial(true);
    m_bannerAdsProvider->SetDealBanners(true);
    m_rewardAdsProvider->SetDealRewards(true);
    m_playableAdsProvider->SetDealPlayable(true);

    // Collects each distinct provider once, so that consent, Init and the lifecycle calls reach it
    // once however many kinds it serves. With an SDK and the default names, four pointers become
    // two entries; without an SDK all four are separate objects.
    for (AdsProviderBase* provider :
         {m_interstitialAdsProvider, m_rewardAdsProvider, m_bannerAdsProvider, m_playableAdsProvider})
        if (std::find(m_allProviders.begin(), m_allProviders.end(), provider) == m_allProviders.end())
            m_allProviders.push_back(provider);
    // The providers' SDKs start (and hear the vendor id) only once consent has been handed over.

    SubscribeToProviders();
    // Both market events can come before consent, in which case LoadBanner only records that a
    // banner is wanted.
    m_onProductsFetched = QNMarket::MarketEvents::ProductsFetched.Subscribe([this] { LoadBanner(); });
    m_onInventoryFetched = QNMarket::MarketEvents::InventoryFetched.Subscribe([this] { LoadBanner(); });
}

// The events belong to the AdsProviderBase class and not to one provider, so one subscription to
// each hears them all, and a handler is not told which provider spoke. The lambdas capture this,
// which is why the connections are kept for OnDestroy to clear.
void AdsManager::SubscribeToProviders() {
    using P = AdsProviderBase;
    auto& subs = m_providerCallbacks;
    subs.push_back(P::OnInterstitialAdReadyEvent.Subscribe([this] { OnInterstitialReady(); }));
    subs.push_back(P::OnInterstitialAdLoadFailedEvent.Subscribe(
        [this](const std::string& error) { OnInterstitialLoadFailed(error); }));
    subs.push_back(
        P::OnInterstitialAdShowSucceededEvent.Subscribe([this] { OnInterstitialShowSucceeded(); }));
    subs.push_back(P::OnInterstitialAdShowFailedEvent.Subscribe(
        [this](const std::string& error) { OnInterstitialShowFailed(error); }));
    subs.push_back(P::OnInterstitialAdClickedEvent.Subscribe([this] { OnInterstitialClicked(); }));
    subs.push_back(P::OnInterstitialAdOpenedEvent.Subscribe([this] { OnInterstitialOpened(); }));
    subs.push_back(P::OnInterstitialAdClosedEvent.Subscribe(
        [this](const std::string& adUnit) { OnInterstitialClosed(adUnit); }));
    subs.push_back(P::OnBannerAdLoadedEvent.Subscribe([this] { OnBannerLoaded(); }));
    subs.push_back(
        P::OnBannerAdLoadFailedEvent.Subscribe([this](const std::string&) { FailedLoadBanner(); }));
    subs.push_back(P::OnBannerAdClickedEvent.Subscribe([this] { OnBannerClicked(); }));
    // A dismissed banner screen counts as a finished display and leads straight to the next load.
    subs.push_back(P::OnBannerAdScreenDismissedEvent.Subscribe([this] { BannerDisplayedSuccess(); }));
    subs.push_back(P::OnRewardedVideoAdOpenedEvent.Subscribe([this] { OnRewardedOpened(); }));
    subs.push_back(P::OnRewardedVideoAdStartedEvent.Subscribe([this] { OnRewardedStarted(); }));
    subs.push_back(P::OnRewardedVideoAdRewardedEvent.Subscribe(
        [this](const AdPlacement& placement) { OnRewardedRewarded(placement); }));
    subs.push_back(P::OnRewardedVideoAdClosedEvent.Subscribe([this] { OnRewardedClosed(); }));
    subs.push_back(P::OnRewardedVideoAdShowFailedEvent.Subscribe(
        [this](int code, const std::string& error) { OnRewardedShowFailed(code, error); }));
    subs.push_back(P::OnRewardedVideoAvailabilityChangedEvent.Subscribe(
        [](bool available) { AdEvents::SendRewardAdAvailability(available); }));
    subs.push_back(P::OnPlayableVideoAdStartedEvent.Subscribe([this] { OnPlayableStarted(); }));
    subs.push_back(P::OnPlayableVideoAdRewardedEvent.Subscribe(
        [this](const AdPlacement& placement) { OnPlayableRewarded(placement); }));
    subs.push_back(P::OnPlayableVideoAdClosedEvent.Subscribe([this] { OnPlayableClosed(); }));
    subs.push_back(P::OnPlayableVideoAdShowFailedEvent.Subscribe(
        [this](int code, const std::string& error) { OnPlayableShowFailed(code, error); }));
}

void AdsManager::SetGDPRManager(QNCore::IGDPR* gdprManager) {
    m_gdprManager = gdprManager;
    if (m_adsCheckCanShow) m_adsCheckCanShow->SetGDPRManager(gdprManager);
}

// ---- Interstitials ----

void AdsManager::LoadInterstitial() {
    // Until consent starts the providers, a load is only remembered. The flag holds no count, so
    // several early calls become one load.
    if (!m_providersStarted) {
        m_interstitialLoadPending = true;
        return;
    }
    if (m_interstitialAdsProvider) m_interstitialAdsProvider->LoadInterstitial();
}

bool AdsManager::IsInterstitialReady() {
    return m_interstitialAdsProvider && m_interstitialAdsProvider->IsInterstitialReady();
}

bool AdsManager::CanShowIntersitial(const std::string& location) {
    if (!m_adsCheckCanShow || !m_interstitialAdsProvider) return false;
    return m_adsCheckCanShow->CanShowInterstitialAtLocation(location) && !DoesUserHaveFreeAdTime() &&
           m_interstitialAdsProvider->IsInterstitialReady() &&
           !m_interstitialAdsProvider->IsInterstitialPlacementCapped(location);
}

// The callback runs whether or not an ad is shown. A request that is refused, finds no loaded ad,
// or comes while another interstitial is pending ends as "not_shown", and its callback runs before
// this method returns; the pending one is left as it was.
void AdsManager::TryToShowInterstitial(const std::string& location, std::function<void()> onFinish) {
    AdsProviderBase* provider = m_interstitialAdsProvider;
    // A non-null provider means Initialise has run, which creates m_adsCheckCanShow first, so it
    // can be used here unchecked. The pending test also keeps a second request from overwriting
    // the location of the first. An empty location skips the cap test.
    if (provider && !m_interstitialPending && m_adsCheckCanShow->CanShowInterstitialAtLocation(location) &&
        !DoesUserHaveFreeAdTime() &&
        (location.empty() || !provider->IsInterstitialPlacementCapped(location))) {
        m_currentInterstitialLocation = location;
        if (provider->IsInterstitialReady()) {
            // The request is recorded in full before the provider is called, so an answer arriving
            // during that call finds it pending.
            m_interstitialCallback = std::move(onFinish);
            m_interstitialPending = true;
            m_adStarted = true;
            AdEvents::SendAdStartedShow();
            if (!provider->AnswersShows()) {
                // A provider that never answers would leave the caller waiting for good.
                FailPendingInterstitial("no ad network serves interstitials");
                return;
            }
            // Started ahead of the show so that an answer given inside ShowInterstitial can stop
            // it; started afterwards, it would run on for a show already answered.
            StartWatchdog(ShowKind::INTERSTITIAL);
            provider->ShowInterstitial(location);
            return;
        }
        // The ad loaded here serves a later request; this one still falls through to "not_shown".
        provider->LoadInterstitial();
    }
    // Separates an allowed show that had no ad loaded from one that the rules or a free period
    // refused; only the first sends this event.
    if (provider && m_adsCheckCanShow && m_adsCheckCanShow->CanShowInterstitialAtLocation(location) &&
        !DoesUserHaveFreeAdTime() && !provider->IsInterstitialReady())
        SendAnalytics("ad_interstitial_not_loaded", At(location));
    Outcome(KIND_INTERSTITIAL, location, "not_shown");
    // onFinish is moved from only in the branch that returns above, so it is still whole here.
    RunGuarded("interstitial", onFinish);
}

// Ends the pending interstitial with one result. The callback is moved out and the pending flag
// cleared before it runs, so it may request another interstitial without being refused as a
// duplicate. Unlike its rewarded and playable counterparts, it leaves m_adStarted to its callers.
void AdsManager::RunPendingInterstitial(const std::string& result) {
    std::function<void()> callback = std::move(m_interstitialCallback);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly.
    m_interstitialCallback = nullptr;
    m_interstitialPending = false;
    StopWatchdog();
    Outcome(KIND_INTERSTITIAL, m_currentInterstitialLocation, result);
    RunGuarded("interstitial", callback);
}

// Shared end for a show that the provider cannot answer, reports as failed or leaves unanswered.
// It also asks for a replacement ad, and its AdFailedShow balances the AdStartedShow sent by
// TryToShowInterstitial.
void AdsManager::FailPendingInterstitial(const std::string& error) {
    RunPendingInterstitial("failed");
    if (m_interstitialAdsProvider) m_interstitialAdsProvider->LoadInterstitial();
    QNCore::AnalyticsParams params = At(m_currentInterstitialLocation);
    params.Set("ads_provider_error", error);
    SendAnalytics("ad_interstitial_show_failed", params);
    m_adStarted = false;
    AdEvents::SendAdFailedShow();
}

void AdsManager::OnInterstitialReady() {
    AdEvents::SendInterstitialAdAvailability(true);
}

void AdsManager::OnInterstitialLoadFailed(const std::string& error) {
    skid::Log::Info("ads: no interstitial loaded ({})", error);
    // A load failure during a pending show ends that show too. It does not go through
    // FailPendingInterstitial, which would request a new load at once; here the retry waits for
    // the timer below.
    if (m_interstitialPending) {
        RunPendingInterstitial("failed");
        m_adStarted = false;
        AdEvents::SendAdFailedShow();
    }
    // One retry timer at a time: every failure starting its own made an offline device retry ever
    // faster.
    if (!m_reloadRoutine.Valid() && IsActiveAndEnabled())
        m_reloadRoutine = StartCoroutine(ReloadInterstitialAfterWait());
}

skid::Coroutine AdsManager::ReloadInterstitialAfterWait() {
    co_await skid::WaitRealSeconds{AD_RELOAD_WAIT_TIME};
    // Cleared before loading, because OnInterstitialLoadFailed starts a timer only when this
    // handle is empty. A failure reported during the load could otherwise not schedule the next
    // retry.
    m_reloadRoutine = {};
    LoadInterstitial();
}

// The provider has answered, so the watchdog stops, but the request stays pending until the close.
// From here on, the length of the ad is not limited by a timeout.
void AdsManager::OnInterstitialShowSucceeded() {
    if (!m_interstitialPending) return;
    StopWatchdog();
    AdEvents::SendInterstitialAboutToShow();
    SendAnalytics("ad_interstitial_displayed", At(m_currentInterstitialLocation));
}

void AdsManager::OnInterstitialShowFailed(const std::string& error) {
    // A failure with no request waiting (a duplicate or stray callback) ends nothing.
    if (!m_interstitialPending) return;
    FailPendingInterstitial(error);
}

void AdsManager::OnInterstitialClicked() {
    SendAnalytics("ad_interstitial_clicked", At(m_currentInterstitialLocation));
}

void AdsManager::OnInterstitialOpened() {
    if (!m_interstitialPending) return;
    StopWatchdog();
    m_adStarted = true;
}

void AdsManager::OnInterstitialClosed(const std::string& adUnit) {
    // A close with no request waiting (a duplicate, stray or late one) moves no clock.
    if (!m_interstitialPending) return;
    // The SDK's close names no placement: the clocks are kept for the location that was shown.
    const std::string location = adUnit.empty() ? m_currentInterstitialLocation : adUnit;
    // Cleared before the callback runs, so that an ad started by the callback keeps its own
    // m_adStarted. The location was copied above for the same reason: a new show overwrites
    // m_currentInterstitialLocation.
    m_adStarted = false;
    QNCore::Tessam::IncrementAndSetInt(QNCore::Stats::UseStatsManager::INTERSTITIALS_WATCHED, {}, 1);
    RunPendingInterstitial("shown");
    // Requests the next interstitial as soon as this one is over, so that one can be ready for a
    // later show.
    LoadInterstitial();
    SendAnalytics("ad_interstitial_closed", At(location));
    AdEvents::SendInterstitialAdShown(location);
    AdEvents::SendAdShown(location);
}

// ---- Rewarded videos ----

bool AdsManager::CanShowUserRequestedAd(const std::string& location) {
    return m_rewardAdsProvider && m_rewardAdsProvider->IsRewardedVideoAvailable(location);
}

void AdsManager::ShowUserRequestedAd(const std::string& location, std::function<void(VideoResult)> onFinish) {
    // No AdStartedShow has been sent at this point, so no AdFailedShow is sent either.
    if (!m_rewardAdsProvider) {
        Outcome(KIND_REWARDED, location, ResultName(VideoResult::Failed));
        RunGuarded("rewarded video", onFinish, VideoResult::Failed);
        return;
    }
    if (m_rewardPending) {
        // The earlier request still hears its one result: Skipped when its video has closed
        // without a reward, Failed when it never came back.
        if (m_rewardAdClosed) {
            // A wait left running could end the new request early. If the old video closed at 0 s
            // and the new one at 1.5 s, the old timer would fire at 2 s and report the new video
            // as skipped after half a second instead of two.
            if (m_skippedWaitRoutine.Valid()) StopCoroutine(m_skippedWaitRoutine);
            m_skippedWaitRoutine = {};
            RunPendingReward(VideoResult::Skipped);
            AdEvents::SendRewardAdSkipped(m_currentAdRewardLocation);
            AdEvents::SendAdShown(m_currentAdRewardLocation);
        } else {
            RunPendingReward(VideoResult::Failed);
            AdEvents::SendAdFailedShow();
        }
    }
    // Set only after the earlier request has ended, because RunPendingReward reports its outcome
    // under the location stored here.
    m_currentAdRewardLocation = location;
    SendAnalytics("ad_reward_displayed", At(location));
    // No free reward: a reward left over from an earlier video never finishes this one.
    m_rewardAdClosed = false;
    m_rewardAdRewarded = false;
    m_adStarted = true;
    m_userRequestedVideoCallback = std::move(onFinish);
    m_rewardPending = true;
    AdEvents::SendAdStartedShow();
    // Ends through the ordinary failure path, so the AdStartedShow just sent gets its
    // AdFailedShow. Code 0 is not ERROR_CODE_NO_INTERNET, so the caller hears Failed.
    if (!m_rewardAdsProvider->AnswersShows()) {
        OnRewardedShowFailed(0, "no ad network serves rewarded videos");
        return;
    }
    StartWatchdog(ShowKind::REWARDED);
    m_rewardAdsProvider->ShowRewardedVideo(location);
}

// Ends the pending rewarded video with one result. Every flag of the request is reset before the
// callback runs, so a callback that calls ShowUserRequestedAd starts from a clean state and its
// flags are not wiped afterwards. The closing ad events are left to the callers, since they differ
// by result.
void AdsManager::RunPendingReward(VideoResult result) {
    std::function<void(VideoResult)> callback = std::move(m_userRequestedVideoCallback);
    m_userRequestedVideoCallback = nullptr;
    m_rewardPending = false;
    m_rewardAdClosed = false;
    m_rewardAdRewarded = false;
    m_adStarted = false;
    StopWatchdog();
    Outcome(KIND_REWARDED, m_currentAdRewardLocation, ResultName(result));
    RunGuarded("rewarded video", callback, result);
}

void AdsManager::OnRewardedOpened() {
    if (!m_rewardPending) return;
    StopWatchdog();
    m_adStarted = true;
}

void AdsManager::OnRewardedStarted() {
    if (m_rewardPending) StopWatchdog();
}

// The reward and the close may come in either order. A reward that comes first is noted and
// delivered at the close; one that comes after the close is delivered at once, provided
// SkippedWait has not yet ended the request.
void AdsManager::OnRewardedRewarded(const AdPlacement& /*placement*/) {
    // A reward for a video already over (late, or a second one) grants nothing more.
    if (!m_rewardPending) return;
    SendAnalytics("ad_reward_rewarded", At(m_currentAdRewardLocation));
    if (m_rewardAdClosed) {
        DeliverRewardFinished();
        return;
    }
    m_rewardAdRewarded = true;
}

void AdsManager::OnRewardedClosed() {
    // A repeated close during the wait would start a second SkippedWait and lose the handle of the
    // first.
    if (!m_rewardPending || m_rewardAdClosed) return;
    StopWatchdog();
    SendAnalytics("ad_reward_closed", At(m_currentAdRewardLocation));
    if (m_rewardAdRewarded) {
        DeliverRewardFinished();
        return;
    }
    // Closed without a reward so far, so the result is held back for REWARD_FAILED_WAIT. A reward
    // 1.2 s after the close still gives Finished; with none after 2 s the result is Skipped.
    m_rewardAdClosed = true;
    if (IsActiveAndEnabled()) m_skippedWaitRoutine = StartCoroutine(SkippedWait());
}

void AdsManager::DeliverRewardFinished() {
    if (m_skippedWaitRoutine.Valid()) StopCoroutine(m_skippedWaitRoutine);
    m_skippedWaitRoutine = {};
    // Copied because the callback may request another video, which replaces the member before the
    // events below are sent.
    const std::string location = m_currentAdRewardLocation;
    RunPendingReward(VideoResult::Finished);
    AdEvents::SendRewardAdShown(location);
    AdEvents::SendAdShown(location);
}

skid::Coroutine AdsManager::SkippedWait() {
    co_await skid::WaitRealSeconds{REWARD_FAILED_WAIT};
    // This wait is over, so its handle is dropped before the callback can lead to code that would
    // try to stop it.
    m_skippedWaitRoutine = {};
    // The state is read again after the wait, since the request may have ended or been replaced in
    // the meantime.
    if (!m_rewardAdClosed || !m_rewardPending) co_return;
    const std::string location = m_currentAdRewardLocation;
    RunPendingReward(VideoResult::Skipped);
    AdEvents::SendRewardAdSkipped(location);
    AdEvents::SendAdShown(location);
    SendAnalytics("ad_reward_skipped", At(location));
}

// Serves the provider's failure event, the watchdog and providers that do not answer shows.
// Failures with no pending request are dropped, so a late one cannot send a second AdFailedShow.
void AdsManager::OnRewardedShowFailed(int errorCode, const std::string& error) {
    if (!m_rewardPending) return;
    QNCore::AnalyticsParams params = At(m_currentAdRewardLocation);
    // Code and text are joined without a separator: code 520 with "offline" is sent as
    // "520offline".
    params.Set("message", std::to_string(errorCode) + error);
    SendAnalytics("ad_reward_failed", params);
    RunPendingReward(errorCode == ERROR_CODE_NO_INTERNET ? VideoResult::FailedNoInternet
                                                         : VideoResult::Failed);
    AdEvents::SendAdFailedShow();
}

// ---- Playables ----

bool AdsManager::CanShowPlayableAd(const std::string& location) {
    return m_playableAdsProvider && m_playableAdsProvider->IsPlayableVideoAvailable(location);
}

// A newer request ends a pending one as Failed. A missing provider is noticed only after
// AdStartedShow has been sent, so it goes through OnPlayableShowFailed, which sends the matching
// AdFailedShow.
void AdsManager::ShowPlayableAd(std::function<void(VideoResult)> onFinish, const std::string& location) {
    if (m_playablePending) {
        RunPendingPlayable(VideoResult::Failed);
        AdEvents::SendAdFailedShow();
    }
    m_currentPlayableAdLocation = location;
    SendAnalytics("ad_playable_displayed", At(location));
    m_playableAdRewarded = false;
    m_adStarted = true;
    m_playableAdVideoCallback = std::move(onFinish);
    m_playablePending = true;
    AdEvents::SendAdStartedShow();
    if (!m_playableAdsProvider || !m_playableAdsProvider->AnswersShows()) {
        OnPlayableShowFailed(0, "no ad network serves playables");
        return;
    }
    StartWatchdog(ShowKind::PLAYABLE);
    m_playableAdsProvider->ShowPlayableVideo(location);
}

// Follows the same order as RunPendingReward: take the callback, reset the flags, report the
// outcome, then run the callback, which may start another playable.
void AdsManager::RunPendingPlayable(VideoResult result) {
    std::function<void(VideoResult)> callback = std::move(m_playableAdVideoCallback);
    m_playableAdVideoCallback = nullptr;
    m_playablePending = false;
    m_playableAdRewarded = false;
    m_adStarted = false;
    StopWatchdog();
    Outcome(KIND_PLAYABLE, m_currentPlayableAdLocation, ResultName(result));
    RunGuarded("playable", callback, result);
}

void AdsManager::OnPlayableStarted() {
    if (!m_playablePending) return;
    StopWatchdog();
    m_adStarted = true;
}

void AdsManager::OnPlayableRewarded(const AdPlacement& /*placement*/) {
    if (!m_playablePending) return;
    SendAnalytics("ad_playable_rewarded", At(m_currentPlayableAdLocation));
    m_playableAdRewarded = true;
}

// There is no grace period here as there is for rewarded videos: the reward must come before the
// close. A close without one gives Failed, not Skipped, yet the shown events are sent in both
// cases.
void AdsManager::OnPlayableClosed() {
    if (!m_playablePending) return;
    const std::string location = m_currentPlayableAdLocation;
    SendAnalytics("ad_playable_closed", At(location));
    // The flag is read while the argument is evaluated, before RunPendingPlayable resets it.
    RunPendingPlayable(m_playableAdRewarded ? VideoResult::Finished : VideoResult::Failed);
    AdEvents::SendPlayableAdShown();
    QNServer::ServerEvents::SendPlayableAdShown();
    AdEvents::SendAdShown(location);
}

void AdsManager::OnPlayableShowFailed(int errorCode, const std::string& error) {
    if (!m_playablePending) return;
    QNCore::AnalyticsParams params = At(m_currentPlayableAdLocation);
    params.Set("message", std::to_string(errorCode) + error);
    SendAnalytics("ad_playable_failed", params);
    RunPendingPlayable(errorCode == ERROR_CODE_NO_INTERNET ? VideoResult::FailedNoInternet
                                                           : VideoResult::Failed);
    AdEvents::SendAdFailedShow();
}

// ---- The show watchdog ----

void AdsManager::StartWatchdog(ShowKind kind) {
    // The three kinds share one handle, so at most one watchdog runs and a new show restarts the
    // time limit.
    StopWatchdog();
    if (IsActiveAndEnabled()) m_watchdogRoutine = StartCoroutine(ShowWatchdog(kind));
}

void AdsManager::StopWatchdog() {
    if (m_watchdogRoutine.Valid()) StopCoroutine(m_watchdogRoutine);
    m_watchdogRoutine = {};
}

skid::Coroutine AdsManager::ShowWatchdog(ShowKind kind) {
    co_await skid::WaitRealSeconds{SHOW_ANSWER_TIMEOUT};
    // The failure paths below reach StopWatchdog; with the handle still set, this coroutine would
    // stop itself halfway through.
    m_watchdogRoutine = {};
    skid::Log::Warn("ads: the ad network did not answer a show within {} s", SHOW_ANSWER_TIMEOUT);
    switch (kind) {
        case ShowKind::INTERSTITIAL:
            if (m_interstitialPending) FailPendingInterstitial("the show was not answered");
            break;
        case ShowKind::REWARDED:
            // A video that has closed was answered, and its result belongs to SkippedWait.
            if (m_rewardPending && !m_rewardAdClosed) OnRewardedShowFailed(0, "the show was not answered");
            break;
        case ShowKind::PLAYABLE:
            if (m_playablePending) OnPlayableShowFailed(0, "the show was not answered");
            break;
        case ShowKind::NONE:
            break;
    }
}

// ---- Banners ----

void AdsManager::LoadBanner() {
    if (m_initialised && !m_providersStarted) {
        m_bannerLoadPending = true;
        return;
    }
    if (m_firstTimeBannerInit) {
        StartBannerWait();
        return;
    }
    if (!m_bannerAdsEnabled || DoesUserHaveFreeAdTime()) {
        DestroyBanner();
        return;
    }
    if (!m_bannerLoadingOrShowing && m_bannerAdsProvider) {
        m_bannerAdsProvider->LoadBanner();
        m_bannerLoadingOrShowing = true;
    }
}

void AdsManager::StartBannerWait() {
    // Failures and repeated LoadBanner calls can ask for a wait while one is running; a second
    // would double the delay twice and load twice.
    if (m_bannerWaitRoutine.Valid() || !IsActiveAndEnabled()) return;
    m_bannerWaitRoutine = StartCoroutine(BannerWait());
}

// Waits out the delay, then for any full-screen ad to end, before trying again. The delay doubles
// each time: the first wait is 5 s, a failure after it waits 10 s, the next 20 s, until
// OnBannerLoaded sets it back to 5 s.
skid::Coroutine AdsManager::BannerWait() {
    co_await skid::WaitRealSeconds{m_adReloadTime};
    co_await skid::WaitUntil{[this] { return !m_adStarted; }};
    // Cleared before LoadBanner so that a failure reported during the load can start the next
    // wait.
    m_bannerWaitRoutine = {};
    m_adReloadTime *= 2.0f;
    // Lets the call below get past the first-time branch, which would otherwise only start another
    // wait.
    m_firstTimeBannerInit = false;
    LoadBanner();
}

void AdsManager::DestroyBanner() {
    if (m_bannerAdsProvider) m_bannerAdsProvider->DestroyBanner();
    // Without this reset, LoadBanner would believe a banner is still up and never request a new
    // one.
    m_bannerLoadingOrShowing = false;
    m_bannerLoaded = false;
}

void AdsManager::EnableBannerAds(bool enabled) {
    if (enabled == m_bannerAdsEnabled) return;
    m_bannerAdsEnabled = enabled;
    LoadBanner();
}

void AdsManager::SetBannerPosition(BannerPosition pos) {
    if (m_bannerAdsProvider) m_bannerAdsProvider->SetBannerPosition(pos);
}

void AdsManager::OnBannerLoaded() {
    m_bannerLoaded = true;
    m_adReloadTime = AD_RELOAD_WAIT_TIME;
    // Banners may have been disabled while the load was under way, so one that arrives too late is
    // removed again.
    if (!m_bannerAdsEnabled) {
        if (m_bannerAdsProvider) m_bannerAdsProvider->DestroyBanner();
        m_bannerLoaded = false;
    }
}

// Frees the loading flag and leaves the retry to the growing delay of BannerWait instead of
// loading at once.
void AdsManager::FailedLoadBanner() {
    m_bannerLoadingOrShowing = false;
    StartBannerWait();
}

void AdsManager::BannerDisplayedSuccess() {
    m_bannerLoadingOrShowing = false;
    LoadBanner();
}

void AdsManager::OnBannerClicked() {
    SendAnalytics("ad_banner_clicked");
}

// ---- Free period, consent, lifecycle ----

void AdsManager::GiveFreeNoAdsTime(int64_t timeToAdd) {
    const int64_t now = QNCore::Utils::TimeUtils::GetEpochTimeMills();
    m_freeNoAdsEndTime = m_freeNoAdsEndTime > 0 ? m_freeNoAdsEndTime + timeToAdd : now + timeToAdd;
    LoadBanner();
}

// More than a query: the first call after the period has run out also clears it and brings banners
// back. The end time itself still counts as free.
bool AdsManager::DoesUserHaveFreeAdTime() {
    if (m_freeNoAdsEndTime <= 0) return false;
    if (m_freeNoAdsEndTime >= QNCore::Utils::TimeUtils::GetEpochTimeMills()) return true;
    // Must be zeroed before LoadBanner, which calls this method again; with the old end time still
    // stored, the two would call each other without end.
    m_freeNoAdsEndTime = 0;
    LoadBanner();
    return false;
}

void AdsManager::SetConsent(bool consented) {
    // Every provider hears the answer, even when one of them fails to take it.
    for (AdsProviderBase* provider : m_allProviders) {
        try {
            provider->SetConsent(consented);
        } catch (const std::exception& error) {
            skid::Log::Error("ads: a provider refused the consent answer: {}", error.what());
        } catch (...) {
            skid::Log::Error("ads: a provider refused the consent answer");
        }
    }
    // An answer given before Initialise reaches no provider and starts nothing. Answers after the
    // first are only passed on by the loop above.
    if (!m_initialised || m_providersStarted) return;
    // The first answer: the network may start now, with the loads asked for until then.
    m_providersStarted = true;
    for (AdsProviderBase* provider : m_allProviders) provider->Init(GetGameObject());
    // std::exchange clears the flag as it reads it, so the held load runs once. The banner load
    // below normally begins with BannerWait, since it is the first.
    if (std::exchange(m_interstitialLoadPending, false)) LoadInterstitial();
    if (std::exchange(m_bannerLoadPending, false)) LoadBanner();
}

void AdsManager::DoOnApplicationPause(bool isPaused) {
    for (AdsProviderBase* provider : m_allProviders) provider->OnApplicationPause(isPaused);
}

void AdsManager::OnEnable() {
    for (AdsProviderBase* provider : m_allProviders) provider->OnEnable();
}

void AdsManager::OnDisable() {
    for (AdsProviderBase* provider : m_allProviders) provider->OnDisable();
    // Its timed routines stop with it; their handles go too.
    m_skippedWaitRoutine = {};
    m_reloadRoutine = {};
    m_bannerWaitRoutine = {};
    m_watchdogRoutine = {};
}

// The subscribed lambdas hold this object's address, and the provider events belong to the class
// and outlive it, so the connections are dropped here before an event can reach a destroyed
// manager.
void AdsManager::OnDestroy() {
    m_onProductsFetched = {};
    m_onInventoryFetched = {};
    m_providerCallbacks.clear();
}

}  // namespace QNAds
