/*
 * Checks how the ads manager, its providers and the SDK work together, with a simulated SDK
 * standing in for the network. A test prepares settings, consent or a script and calls StartAds().
 * It then reads the SDK's call log to see what reached the network, or raises an SDK callback to
 * see what comes out of the event lists. Preparation comes before StartAds() because the providers
 * are chosen and initialised from it. Run() lets simulated time pass, so that loads can finish or
 * a late callback can show itself.
 */
#include "ads/AdsProviderIronSource.h"

#include "support/AdsTestScene.h"

namespace QNAds {
namespace {

using testing::AdsTestScene;

class AdProviderBridge : public AdsTestScene {
protected:
    int Calls(const std::string& name) const {
        int n = 0;
        for (const auto& call : sdk->GetCallLog()) n += call.name == name;
        return n;
    }
};

TEST_F(AdProviderBridge, WithoutAProviderSectionThreeKindsShareTheNetworkInitialisedOnce) {
    UseSettings(R"({"adSettings": {}})");
    StartAds();
    EXPECT_EQ(ads->GetInterstitialAdsProvider(), ads->GetRewardsAdsProvider());
    EXPECT_EQ(ads->GetInterstitialAdsProvider(), ads->GetBannerAdsProvider());
    EXPECT_NE(ads->GetPlayableAdsProvider(), ads->GetInterstitialAdsProvider());
    EXPECT_FALSE(ads->GetPlayableAdsProvider()->AnswersShows());
    // One provider shared by three kinds and one null provider for playables: four kinds, two
    // objects.
    EXPECT_EQ(ads->GetAllProviders().size(), 2u);
    // An ASSERT, since the next check dereferences the position of the first Init, which exists
    // only if the call was made.
    ASSERT_EQ(Calls("Init"), 1);
    EXPECT_EQ(sdk->GetCallLog()[*sdk->FirstCall("Init")].argument,
              std::string(AdsProviderIronSource::APP_KEY) + " interstitial,rewarded,banner");
    EXPECT_EQ(sdk->GetCallLog()[*sdk->FirstCall("SetUserId")].argument, "vendor-1");

    // Each SDK callback reaches the manager once.
    int ready = 0;
    // Subscribed after StartAds(), so an availability event raised while starting is not counted.
    // A provider wired up once per kind would give 3 here instead of 1.
    skid::Connection onReady = AdEvents::InterstitialAdAvailability.Subscribe([&](bool) { ++ready; });
    sdk->InterstitialReady.Raise();
    EXPECT_EQ(ready, 1);
}

TEST_F(AdProviderBridge, AProviderSectionLackingANameGivesThatKindItsDefault) {
    UseSettings(R"({"adsPlacementProviders": {"reward": "ironsource", "banner": "AppOnBoard"}})");
    StartAds();
    EXPECT_EQ(ads->GetInterstitialAdsProvider(), ads->GetRewardsAdsProvider()) << "names match in any case";
    EXPECT_TRUE(ads->GetInterstitialAdsProvider()->AnswersShows());
    EXPECT_FALSE(ads->GetBannerAdsProvider()->AnswersShows());
    EXPECT_FALSE(ads->GetPlayableAdsProvider()->AnswersShows());
    EXPECT_NE(ads->GetBannerAdsProvider(), ads->GetPlayableAdsProvider()) << "a null provider each";
    // The banner kind went to a null provider, so it is missing from the kinds handed to Init.
    EXPECT_EQ(sdk->GetCallLog()[*sdk->FirstCall("Init")].argument,
              std::string(AdsProviderIronSource::APP_KEY) + " interstitial,rewarded");
}

TEST_F(AdProviderBridge, ShowFailuresKeepTheirCodeAsEachListExpects) {
    StartAds();
    std::string interstitialError;
    std::pair<int, std::string> rewardedError;
    skid::Connection a = AdsProviderBase::OnInterstitialAdShowFailedEvent.Subscribe(
        [&](const std::string& error) { interstitialError = error; });
    skid::Connection b =
        AdsProviderBase::OnRewardedVideoAdShowFailedEvent.Subscribe([&](int code, const std::string& error) {
            rewardedError = {code, error};
        });
    // The interstitial list carries a single string, so {510, "no show"} is folded into "510 : no
    // show". The rewarded list has an int beside its text, and {520, "offline"} arrives in two
    // parts.
    sdk->InterstitialShowFailed.Raise({510, "no show"});
    sdk->RewardedVideoShowFailed.Raise({520, "offline"});
    EXPECT_EQ(interstitialError, "510 : no show");
    EXPECT_EQ(rewardedError, (std::pair<int, std::string>{520, "offline"}));
}

TEST_F(AdProviderBridge, LoadsOnlyWhenNothingIsReadyAndCappingNeedsAPlacement) {
    skid::SimulatedAdSdk::Script script = FullFill();
    // A cap of 0 refuses this placement from the first request, even with a video loaded.
    script.placementCaps["upgrade_speed"] = 0;
    StartAds(script);
    Run(0.1);
    AdsProviderBase& provider = *ads->GetInterstitialAdsProvider();
    ASSERT_TRUE(provider.IsInterstitialReady());
    // Starting has already caused loads, so the count is compared before and after the extra
    // request rather than with a fixed number.
    const int loads = Calls("LoadInterstitial");
    provider.LoadInterstitial();
    EXPECT_EQ(Calls("LoadInterstitial"), loads);
    EXPECT_FALSE(provider.IsRewardedVideoAvailable("upgrade_speed"));
    EXPECT_TRUE(provider.IsRewardedVideoAvailable(""));
}

TEST_F(AdProviderBridge, AShowWithNothingReadyLoadsAndFailsAtOnce) {
    skid::SimulatedAdSdk::Script empty = FullFill();
    // With no fill, no load succeeds and the provider is never ready.
    empty.fillRate = 0.0f;
    StartAds(empty);
    Run(0.1);
    std::string error;
    skid::Connection a =
        AdsProviderBase::OnInterstitialAdShowFailedEvent.Subscribe([&](const std::string& e) { error = e; });
    // No time runs between this call and the checks, so the failure must be raised inside
    // ShowInterstitial() itself. The SDK is asked for a new load, not for a show.
    ads->GetInterstitialAdsProvider()->ShowInterstitial("before_results");
    EXPECT_EQ(Calls("ShowInterstitial"), 0);
    EXPECT_EQ(sdk->GetCallLog().back().name, "LoadInterstitial");
    EXPECT_FALSE(error.empty());
}

TEST_F(AdProviderBridge, DisabledTheManagerHearsNothingMore) {
    StartAds();
    int ready = 0;
    skid::Connection onReady = AdEvents::InterstitialAdAvailability.Subscribe([&](bool) { ++ready; });
    ads->GetGameObject().SetActive(false);
    sdk->InterstitialReady.Raise();
    sdk->RewardedVideoAvailabilityChanged.Raise(true);
    EXPECT_EQ(ready, 0);
}

TEST_F(AdProviderBridge, ANullProviderPromisesEverythingAndNeverAnswers) {
    // The base class itself is the null provider.
    AdsProviderBase null;
    int callbacks = 0;
    skid::Connection a = AdsProviderBase::OnRewardedVideoAdClosedEvent.Subscribe([&] { ++callbacks; });
    skid::Connection b = AdsProviderBase::OnRewardedVideoAdShowFailedEvent.Subscribe(
        [&](int, const std::string&) { ++callbacks; });
    EXPECT_TRUE(null.IsRewardedVideoAvailable("upgrade_speed"));
    EXPECT_TRUE(null.IsInterstitialReady());
    EXPECT_FALSE(null.IsInterstitialPlacementCapped("before_results"));
    null.ShowRewardedVideo("upgrade_speed");
    // A second of simulated time gives a delayed callback the chance to arrive. Code that waits
    // for the end of a show would wait forever on this provider, which is what AnswersShows() lets
    // it find out.
    Run(1.0);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(AdProviderBridge, TheNetworkHearsNothingBeforeTheFirstConsentThenTheLoadsAskedForGo) {
    consent.reset();
    StartAds();
    ads->EnableBannerAds(true);
    m_engine.RunFrames(3);
    // The streamed text is evaluated only when the check fails, and then the log has a front
    // element.
    EXPECT_TRUE(sdk->GetCallLog().empty()) << sdk->GetCallLog().front().name;
    EXPECT_FALSE(ads->ProvidersStarted());
    ads->SetConsent(false);  // inside the consent regions the first hand-over refuses
    ASSERT_GE(sdk->GetCallLog().size(), 5u);
    EXPECT_EQ(sdk->GetCallLog()[0].name, "SetConsent");
    EXPECT_EQ(sdk->GetCallLog()[0].argument, "false");
    // Consent sits at index 0 and the user id at 1, so both reach the SDK ahead of Init.
    EXPECT_EQ(*sdk->FirstCall("SetUserId"), 1u);
    ASSERT_TRUE(sdk->FirstCall("LoadInterstitial"));
    EXPECT_LT(*sdk->FirstCall("Init"), *sdk->FirstCall("LoadInterstitial"));
    EXPECT_EQ(Calls("Init"), 1);
}

TEST_F(AdProviderBridge, AFailingConsentCallDoesNotStopTheManager) {
    skid::SimulatedAdSdk::Script script = FullFill();
    script.consentFails = true;
    StartAds(script);  // its hand-over fails in the network, which starts all the same
    EXPECT_EQ(Calls("Init"), 1);
    EXPECT_NO_THROW(ads->SetConsent(true));
    // One call comes from the hand-over in StartAds() and one from the line above, so a failed
    // first call does not keep later answers from the SDK.
    EXPECT_EQ(Calls("SetConsent"), 2);
    EXPECT_EQ(Calls("Init"), 1) << "a later hand-over starts nothing again";
}

}  // namespace
}  // namespace QNAds
