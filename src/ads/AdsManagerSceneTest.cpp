/*
 * Scene tests that run the ads manager against a simulated ad network whose faults are scripted
 * per show. A test installs its own settings if it needs them, starts the ads, runs frames until
 * ads are loaded, asks for one, closes it and checks what came back. Results reach the caller, the
 * analytics events, the recorded outcomes and the mute count, and the tests compare these with
 * each other. Network callbacks arrive on later frames, so many checks need a Run first. The rule
 * behind most cases is that a request ends exactly once and leaves the mute count at 0.
 */
#include "ads/AdsManager.h"

#include "ads/AdsProviderBase.h"
#include "ads/InterstitialManager.h"
#include "core/Tessam.h"
#include "market/MarketEvents.h"
#include "platform/math/Random.h"
#include "platform/time/Time.h"
#include "server/ServerEvents.h"
#include "support/AdsTestScene.h"
#include "ui/popups/PopUpBase.h"

#include <optional>

namespace QNAds {
namespace {

using Fault = skid::SimulatedAdSdk::Fault;
using QNCore::VideoResult;
using testing::AdsTestScene;

// The scene's counters pile up over a test, so a loop over cases goes through NextCase before
// checking them. That clears outcomes and muted but leaves started running.
class AdsManagerTest : public AdsTestScene {
protected:
    // Past every start delay, with the first interstitial and video loaded.
    void StartPastTheDelays(skid::SimulatedAdSdk::Script script = FullFill()) {
        StartAds(std::move(script));
        // One large step takes the clocks past the delays; the short run after it gives load
        // callbacks ordinary frames to arrive in.
        Tick(200.0);
        Run(0.1);
    }
    // The keys are show numbers counted from 1, so the two faults hit the first and second ad
    // shown after the start.
    static skid::SimulatedAdSdk::Script WithFault(Fault fault, Fault second = Fault::NONE) {
        skid::SimulatedAdSdk::Script script = FullFill();
        script.faultsByShow[1] = fault;
        script.faultsByShow[2] = second;
        return script;
    }
    // The last case's manager goes, with its ad and clocks; the next case starts its own.
    void NextCase() {
        // An ad still on screen is closed while its manager exists to hear the close.
        if (sdk && sdk->IsAdOnScreen()) CloseAdWhenUsable(6.0);
        if (ads) m_engine.GetScene().Destroy(&ads->GetGameObject());
        Run(0.1);
        ads = nullptr;
        // The clocks are reset by a static call, not through the manager, so destroying the
        // manager is not enough: a cool-down from one case could hold back the next.
        AdsCheckCanShow::ResetClocks();
        outcomes.clear();
        muted = 0;
    }
    // NextCase does not reset this stat, so looping tests compare it with a value taken before the
    // request.
    int InterstitialsWatched() const {
        return QNCore::Tessam::GetInt(QNCore::Stats::UseStatsManager::INTERSTITIALS_WATCHED, 0);
    }
};

// The order checked is: watched count up, caller told, then the clocks and the closed event. Code
// in the caller's callback relies on the request already being over.
TEST_F(AdsManagerTest, AnInterstitialShowsClosesAndMovesTheClocksInOrder) {
    StartPastTheDelays();
    ASSERT_TRUE(ads->CanShowIntersitial("before_results"));
    int finished = 0;
    skid::Connection shown = AdEvents::InterstitialAdShown.Subscribe([&](const std::string& location) {
        EXPECT_EQ(location, "before_results") << "the close names no placement: the shown location counts";
        EXPECT_EQ(finished, 1) << "the caller hears back before the clocks move";
    });
    // Runs inside the callback, so these checks see the state between the end of the request and
    // the closed event.
    ads->TryToShowInterstitial("before_results", [&] {
        ++finished;
        EXPECT_FALSE(ads->AdStarted());
        EXPECT_EQ(InterstitialsWatched(), 1);
        EXPECT_EQ(Count("ad_interstitial_closed"), 0);
    });
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(ads->IsAdShowing());
    ASSERT_TRUE(sdk->IsAdOnScreen());
    Run(1.0);
    // Only 1 s of the 2 s has passed, so the press is refused and the ad stays up for the helper
    // to close.
    EXPECT_FALSE(sdk->PressClose()) << "an interstitial closes after 2 s";
    ASSERT_TRUE(CloseAdWhenUsable());
    EXPECT_EQ(finished, 0) << "callbacks come on a later frame";
    Run(0.1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(muted, 0);
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"ad_interstitial_displayed", "ad_interstitial_closed"}));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, "shown");
    // A different location is asked for, so its own cool-down cannot be the reason for the
    // refusal.
    EXPECT_FALSE(ads->CanShowIntersitial("after_results")) << "the global cool-down holds the next";
    EXPECT_TRUE(ads->IsInterstitialReady()) << "the next one was loaded";
}

TEST_F(AdsManagerTest, CallbacksWaitWhileTheApplicationIsPaused) {
    StartPastTheDelays();
    int finished = 0;
    ads->TryToShowInterstitial("before_results", [&] { ++finished; });
    ASSERT_TRUE(CloseAdWhenUsable());
    m_engine.SetPaused(true);
    // Unpaused, 0.1 s is enough for the callback. A whole second without it shows that it is held
    // back, not merely late.
    Run(1.0);
    EXPECT_EQ(finished, 0);
    m_engine.SetPaused(false);
    Run(0.1);
    EXPECT_EQ(finished, 1);
}

// The count goes 1 for the unknown location, stays 1 while the real ad is pending, then 2 for the
// request made on top of it.
TEST_F(AdsManagerTest, ARequestThatCannotShowCallsBackAtOnce) {
    StartPastTheDelays();
    int calls = 0;
    ads->TryToShowInterstitial("nowhere", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count("ad_interstitial_not_loaded"), 0) << "the rules never allowed it";
    ads->TryToShowInterstitial("before_results", [&] { ++calls; });
    ads->TryToShowInterstitial("after_results", [&] { ++calls; });
    EXPECT_EQ(calls, 2) << "a second request while one is pending ends at once";
    EXPECT_EQ(started, 1);
    // The settings vanish while the first request is still pending; a new request must still be
    // answered at once, taking the count from 2 to 3.
    m_settings.document = nullptr;
    ads->TryToShowInterstitial("before_results", [&] { ++calls; });
    EXPECT_EQ(calls, 3);
}

TEST_F(AdsManagerTest, NothingReadyAsksForALoadAndReportsIt) {
    skid::SimulatedAdSdk::Script empty = FullFill();
    // With a fill rate of 0 no load succeeds, so the rules allow the ad but none is ready.
    empty.fillRate = 0.0f;
    StartPastTheDelays(empty);
    int calls = 0;
    const size_t loadsBefore = sdk->GetCallLog().size();
    ads->TryToShowInterstitial("before_results", [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Count("ad_interstitial_not_loaded"), 1);
    EXPECT_EQ(sdk->GetCallLog().back().name, "LoadInterstitial");
    // Earlier failed loads are in the log too, so the last entry alone proves nothing; the log
    // must also have grown.
    EXPECT_GT(sdk->GetCallLog().size(), loadsBefore);
    EXPECT_EQ(started, 0);
}

TEST_F(AdsManagerTest, FailedLoadsRetryOnOneTimer) {
    skid::SimulatedAdSdk::Script empty = FullFill();
    empty.fillRate = 0.0f;
    StartAds(empty);
    Run(0.1);
    // Several loads failing close together, as an offline device sees them.
    for (int i = 0; i < 3; ++i) {
        ads->TryToShowInterstitial("before_results", {});
        ads->LoadInterstitial();
        Run(0.1);
    }
    const auto loads = [&] {
        int n = 0;
        // The comparison adds 1 for a matching call and 0 for others.
        for (const auto& call : sdk->GetCallLog()) n += call.name == "LoadInterstitial";
        return n;
    };
    const int before = loads();
    // 30 s at one retry per 5 s gives 6 loads, and the bounds of 5 and 7 allow for where the timer
    // stood at the start. Three separate timers would give about 18.
    Run(30.0);
    EXPECT_LE(loads() - before, 7) << "one retry every 5 s, not one per failure";
    EXPECT_GE(loads() - before, 5);
}

TEST_F(AdsManagerTest, EveryInterstitialFaultEndsInOneResult) {
    // Repeated or stray callbacks still count as one watched ad. A network that stays silent,
    // refuses or answers too late counts as a failure with nothing watched.
    const struct {
        Fault fault;
        const char* result;
        int watched;
    } cases[] = {
        {Fault::NONE, "shown", 1},
        {Fault::NEVER_ANSWERS, "failed", 0},
        {Fault::SHOW_FAILS, "failed", 0},
        {Fault::DUPLICATE_CALLBACKS, "shown", 1},
        {Fault::STRAY_CALLBACKS, "shown", 1},
        {Fault::LATE_CALLBACKS, "failed", 0},
        {Fault::EARLY_CLOSE, "shown", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(skid::SimulatedAdSdk::FaultName(c.fault));
        NextCase();
        StartAds(WithFault(c.fault));
        Tick(200.0);
        Run(0.1);
        const int watchedBefore = InterstitialsWatched();
        int finished = 0;
        ads->TryToShowInterstitial("before_results", [&] { ++finished; });
        // The return value is ignored because some faults leave no ad to close.
        CloseAdWhenUsable(3.0);
        // Long enough for the manager to give up on a silent show and for late or repeated
        // callbacks to land, so a second answer would be caught here.
        Run(15.0);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(muted, 0);
        EXPECT_FALSE(ads->AdStarted());
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].result, c.result);
        EXPECT_EQ(InterstitialsWatched() - watchedBefore, c.watched);
    }
}

struct VideoCase {
    const char* name;
    Fault first;
    Fault second;  // a second video follows when not NONE
    // The loop dereferences this without a check, so each case must set it.
    std::optional<VideoResult> want;
    // A negative value means the time is not checked, as for videos that fail.
    double secondsAfterClose;  // when the result came, after the close
};

TEST_F(AdsManagerTest, RewardedVideosEndInOneResult) {
    // A close alone does not settle the result, since the reward may follow it. A reward before
    // the close gives Finished at 0 s, one arriving 1 s later gives Finished at 1 s, and none at
    // all gives Skipped once 2 s have passed.
    const VideoCase cases[] = {
        {"reward then close", Fault::NONE, Fault::NONE, VideoResult::Finished, 0.0},
        {"close then reward 1 s later", Fault::REWARD_1S_AFTER_CLOSE, Fault::NONE, VideoResult::Finished,
         1.0},
        {"two rewards", Fault::REWARD_TWICE, Fault::NONE, VideoResult::Finished, 0.0},
        {"close only", Fault::EARLY_CLOSE, Fault::NONE, VideoResult::Skipped, 2.0},
        {"a show failure", Fault::SHOW_FAILS, Fault::NONE, VideoResult::Failed, -1.0},
        {"no answer", Fault::NEVER_ANSWERS, Fault::NONE, VideoResult::Failed, -1.0},
    };
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.name);
        NextCase();
        StartAds(WithFault(c.first));
        // There is no 200 s step here: a video the user asks for is not held by the interstitial
        // start delays.
        Run(0.1);
        ASSERT_TRUE(ads->CanShowUserRequestedAd("upgrade_speed"));
        std::vector<VideoResult> results;
        double resultAt = -1.0;
        ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult result) {
            results.push_back(result);
            resultAt = skid::Time::unscaledTime();
        });
        // Stays at -1 if no ad could be closed; the cases that compare times are those where a
        // close is expected.
        double closedAt = -1.0;
        if (CloseAdWhenUsable(6.0)) closedAt = skid::Time::unscaledTime();
        Run(12.0);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], *c.want);
        EXPECT_EQ(muted, 0);
        if (c.secondsAfterClose >= 0.0) {
            // The tolerance covers results that land on the frame after the exact moment.
            EXPECT_NEAR(resultAt - closedAt, c.secondsAfterClose, 0.05);
        }
    }
}

// Counted from the first close: Skipped at 2 s, checked at 2.5 s, stray reward at 3 s, next
// request after 8.5 s. A reward remembered from the first video would turn the second result into
// Finished.
TEST_F(AdsManagerTest, ALateRewardGrantsNothingToTheNextVideo) {
    StartAds(WithFault(Fault::REWARD_3S_AFTER_CLOSE, Fault::EARLY_CLOSE));
    Run(0.1);
    std::vector<VideoResult> results;
    ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult r) { results.push_back(r); });
    ASSERT_TRUE(CloseAdWhenUsable(6.0));
    Run(2.5);
    ASSERT_EQ(results, std::vector<VideoResult>{VideoResult::Skipped});
    Run(1.0);  // the reward arrives now, for a video that is over
    Run(5.0);  // the next video has loaded
    ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult r) { results.push_back(r); });
    ASSERT_TRUE(CloseAdWhenUsable(1.0));
    Run(3.0);
    EXPECT_EQ(results, (std::vector<VideoResult>{VideoResult::Skipped, VideoResult::Skipped}));
    EXPECT_EQ(muted, 0);
}

TEST_F(AdsManagerTest, ShowFailureCodesGiveTheirResults) {
    const struct {
        int code;
        VideoResult want;
    } cases[] = {{520, VideoResult::FailedNoInternet}, {510, VideoResult::Failed}, {0, VideoResult::Failed}};
    // The scripted network stays silent, so the failures raised by hand below decide the results.
    StartAds(WithFault(Fault::NEVER_ANSWERS, Fault::NEVER_ANSWERS));
    for (const auto& c : cases) {
        Run(6.0);
        std::optional<VideoResult> result;
        ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult r) { result = r; });
        // Raised directly on the callback list; the result is checked with no frame in between, so
        // the manager must handle it inside this call.
        AdsProviderBase::OnRewardedVideoAdShowFailed(c.code, "no");
        EXPECT_EQ(result, c.want) << c.code;
    }
    EXPECT_EQ(muted, 0);
    // The message is the code followed by the text: the last case joins 0 and "no".
    EXPECT_EQ(m_analytics.Events().back().params.Find("message")->AsString(), "0no");
}

TEST_F(AdsManagerTest, OnlyAFinishedVideoStartsTheRewardedCoolDown) {
    StartPastTheDelays(WithFault(Fault::EARLY_CLOSE));
    // An empty callback is a valid argument, so the manager must not call it blindly.
    ads->ShowUserRequestedAd("upgrade_speed", {});
    ASSERT_TRUE(CloseAdWhenUsable());
    // Covers the 2 s the manager waits for a reward before it settles on skipped.
    Run(2.5);
    ASSERT_EQ(outcomes.back().result, "skipped");
    EXPECT_TRUE(ads->CanShowIntersitial("before_results"));
    Run(5.0);
    ads->ShowUserRequestedAd("upgrade_speed", {});
    ASSERT_TRUE(CloseAdWhenUsable());
    Run(0.5);
    ASSERT_EQ(outcomes.back().result, "finished");
    EXPECT_FALSE(ads->CanShowIntersitial("before_results")) << "30 s after a rewarded video";
}

TEST_F(AdsManagerTest, ANullProviderFailsARequestAtOnce) {
    // The reward entry names a provider the game must treat like None: its request fails at once
    // and the simulated network gets no call.
    UseSettings(R"({"adsPlacementProviders": {"interstitial": "None", "reward": "MoPub", "banner": "None",
                    "playable": "None"}})");
    StartAds();
    std::optional<VideoResult> result;
    ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult r) { result = r; });
    EXPECT_EQ(result, VideoResult::Failed);
    // Cleared so that the playable's answer cannot be mistaken for the video's.
    result.reset();
    ads->ShowPlayableAd([&](VideoResult r) { result = r; }, "any");
    EXPECT_EQ(result, VideoResult::Failed);
    EXPECT_EQ(muted, 0);
    // Both requests count as started although no ad appeared, unlike an interstitial refused
    // because nothing was loaded.
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(sdk->GetCallLog().empty()) << "no kind names the ad network";
}

TEST_F(AdsManagerTest, EveryRequestEndsOnceUnderRandomFaults) {
    // Delays and cool-downs are all 0, so the rules do not hold requests back and the faults get
    // exercised.
    UseSettings(R"({"adSettings": {"interstitialGlobalCoolDown": 0, "rewardAdInterstitialCooldown": 0,
                    "firstTimeInterstitialStartDelay": 0, "interstitialStartDelay": 0,
                    "interstitialLocationSettings": [{"location": "before_results", "canShow": true, "cooldown": 0}]}})");
    // The fixed seed makes each run draw the same faults and choices, so a failing request number
    // can be reproduced.
    skid::Random random(2024);
    const Fault faults[] = {Fault::NONE,
                            Fault::NEVER_ANSWERS,
                            Fault::DUPLICATE_CALLBACKS,
                            Fault::STRAY_CALLBACKS,
                            Fault::LATE_CALLBACKS,
                            Fault::REWARD_1S_AFTER_CLOSE,
                            Fault::REWARD_3S_AFTER_CLOSE,
                            Fault::REWARD_TWICE,
                            Fault::EARLY_CLOSE,
                            Fault::SHOW_FAILS};
    skid::SimulatedAdSdk::Script script;
    // About one load in five fails, so some requests meet an empty slot.
    script.fillRate = 0.8f;
    script.loadLatency = 0.5f;
    constexpr int REQUESTS = 1000;
    // Two entries per request leave spare shows. The upper bound of Range must be exclusive, as an
    // index equal to the array size would read past its end.
    for (int show = 1; show <= 2 * REQUESTS; ++show)
        script.faultsByShow[show] = faults[random.Range(0, static_cast<int>(std::size(faults)))];
    StartAds(script);
    Run(1.0);
    int answered = 0;
    int negativeMute = 0;
    // Looks at the mute count at the moment an ad is announced, because a dip below 0 could be
    // evened out before the checks at the end of a request.
    skid::Connection watch =
        AdEvents::AdShown.Subscribe([&](const std::string&) { negativeMute += muted < 0; });
    for (int i = 0; i < REQUESTS; ++i) {
        int calls = 0;
        if (random.Range(0, 2) == 0) {
            ads->TryToShowInterstitial("before_results", [&] { ++calls; });
        } else {
            ads->ShowUserRequestedAd("upgrade_speed", [&](VideoResult) { ++calls; });
        }
        // At most 1200 frames, so a lost callback ends in the failed check below instead of an
        // endless loop.
        for (int frame = 0; frame < 60 * 20 && calls == 0; ++frame) {
            if (sdk->IsCloseUsable() && random.Range(0, 10) == 0) sdk->PressClose();
            Tick(FRAME);
        }
        ASSERT_EQ(calls, 1) << "request " << i;
        answered += calls;
        ASSERT_EQ(muted, 0) << "request " << i;
        // A request can be answered while its ad is still up, and that ad would get in the way of
        // the next one.
        if (sdk->IsAdOnScreen()) sdk->PressClose();
        // Waits 0, 1, 2 or 3 s, so late callbacks sometimes land between requests and sometimes
        // during the next one.
        Run(random.Range(0, 4) * 1.0);
        ASSERT_EQ(calls, 1) << "request " << i << " heard back twice";
    }
    Run(15.0);
    EXPECT_EQ(answered, REQUESTS);
    // One outcome per request, including those that found nothing to show.
    EXPECT_EQ(outcomes.size(), static_cast<size_t>(REQUESTS));
    EXPECT_EQ(muted, 0);
    EXPECT_EQ(negativeMute, 0);
}

// The callbacks are raised by hand with no frames between, so a playable's result is settled
// inside the close. A close after a reward gives Finished, and one without gives Failed, not
// Skipped as for a video.
TEST_F(AdsManagerTest, APlayableEndsByItsOwnCallbacksAndTellsTheServerEvents) {
    UseSettings(R"({"adsPlacementProviders": {"playable": "IronSource"}})");
    StartAds();
    int serverHeard = 0;
    skid::Connection onPlayable = QNServer::ServerEvents::PlayableAdShown.Subscribe([&] { ++serverHeard; });
    std::vector<VideoResult> results;
    ads->ShowPlayableAd([&](VideoResult r) { results.push_back(r); }, "playable_spot");
    AdsProviderBase::OnPlayableVideoAdStarted();
    AdsProviderBase::OnPlayableVideoAdRewarded({});
    AdsProviderBase::OnPlayableVideoAdClosed();
    AdsProviderBase::OnPlayableVideoAdClosed();  // a duplicate ends nothing more
    ads->ShowPlayableAd([&](VideoResult r) { results.push_back(r); }, "playable_spot");
    AdsProviderBase::OnPlayableVideoAdClosed();
    EXPECT_EQ(results, (std::vector<VideoResult>{VideoResult::Finished, VideoResult::Failed}));
    // Three closes but two requests: the server events hear once per request.
    EXPECT_EQ(serverHeard, 2);
    EXPECT_EQ(muted, 0);
}

TEST_F(AdsManagerTest, TheBannerWaitsForTheMarketThenFollowsItsSwitch) {
    StartAds();
    const auto calls = [&](const char* name) {
        int n = 0;
        for (const auto& call : sdk->GetCallLog()) n += call.name == name;
        return n;
    };
    QNMarket::MarketEvents::SendProductsFetched();
    QNMarket::MarketEvents::SendInventoryFetched();
    // 4.9 s is just short of the 5 s wait and the next 0.2 s crosses it, which pins the delay from
    // both sides.
    Run(4.9);
    EXPECT_EQ(calls("DestroyBanner") + calls("LoadBanner"), 0) << "the first banner waits 5 s";
    Run(0.2);
    EXPECT_EQ(calls("DestroyBanner"), 1) << "banners are off in this game";
    EXPECT_EQ(calls("LoadBanner"), 0);
    ads->EnableBannerAds(true);
    EXPECT_EQ(calls("LoadBanner"), 1);
    ads->EnableBannerAds(false);
    EXPECT_EQ(calls("DestroyBanner"), 2);
}

TEST_F(AdsManagerTest, AFreePeriodHoldsInterstitialsButNotVideos) {
    StartPastTheDelays();
    ads->GiveFreeNoAdsTime(10000);
    EXPECT_TRUE(ads->DoesUserHaveFreeAdTime());
    EXPECT_FALSE(ads->CanShowIntersitial("before_results"));
    EXPECT_TRUE(ads->CanShowUserRequestedAd("upgrade_speed"));
    // The time is in milliseconds and adds up: 10000 + 5000 is 15 s, so the period still holds at
    // 14.9 s and is over at 15.1 s.
    ads->GiveFreeNoAdsTime(5000);
    Run(14.9);
    EXPECT_TRUE(ads->DoesUserHaveFreeAdTime()) << "the second gift extends the first";
    Run(0.2);
    EXPECT_FALSE(ads->DoesUserHaveFreeAdTime());
    EXPECT_EQ(ads->GetFreeNoAdsTime(), 0);
    EXPECT_TRUE(ads->CanShowIntersitial("before_results"));
}

TEST_F(AdsManagerTest, TheCoverClosesWithTheAd) {
    // A bare popup stands in for the real cover, registered before the cover manager can ask for
    // it.
    m_engine.GetResources().RegisterTemplate(InterstitialManager::POPUP_RESOURCE, [](skid::GameObject& root) {
        struct Cover final : QNCore::UI::PopUpBase {};
        root.AddComponent<Cover>();
    });
    StartPastTheDelays();
    auto* covers = m_engine.GetScene().CreateGameObject("Covers")->AddComponent<InterstitialManager>();
    int done = 0;
    covers->TryShowAd("before_results", [&] { ++done; });
    Run(0.6);
    EXPECT_TRUE(covers->IsPopupShown()) << "behind an ad on screen";
    ASSERT_TRUE(CloseAdWhenUsable());
    Run(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(covers->IsPopupShown());
    // The popup bookkeeping shared by all popups must be released too, not just this manager's own
    // view of it.
    EXPECT_FALSE(QNCore::UI::PopUpBase::IsTherePopupActive());

    // With no ad network at all the facade completes at once and no cover ever goes up.
    QNCore::Umbrella::Instance().InitialiseAdsUmbrella(nullptr);
    covers->TryShowAd("before_results", [&] { ++done; });
    EXPECT_EQ(done, 2);
    // Longer than the 0.6 s after which the cover was up earlier, so one opened late would be
    // seen.
    Run(1.0);
    EXPECT_FALSE(covers->IsPopupShown());
}

}  // namespace
}  // namespace QNAds
