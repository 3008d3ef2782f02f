/*
 * Checks the interstitial rules at their exact boundaries by moving the scene's time and raising
 * ad events. Each rule is tried with the elapsed time equal to the delay, which must block, and
 * then a millisecond or two later, which must pass. The ad events reach the checker through its
 * own subscriptions, so the tests cover the stamping of the clocks as well as the queries.
 */
#include "ads/AdsCheckCanShow.h"

#include "support/AdsTestScene.h"

#include <limits>

namespace QNAds {
namespace {

using testing::AdsTestScene;

class AdsCheckCanShowTest : public AdsTestScene {
protected:
    // Real seconds since start, exactly (one frame of that length).
    void StartedSecondsAgo(double seconds) { Tick(seconds); }
    // Built anew with the fixture for each test, and subscribed from then on. The clocks it stamps
    // are static, so they belong to no single instance.
    AdsCheckCanShow check;
};

TEST_F(AdsCheckCanShowTest, StartDelaysBlockUpToAndIncludingTheirLength) {
    // Second boot: only the 30 s start delay counts.
    QNCore::Stats::UseStatsManager secondBoot{START_TIME_MS};
    // Initialising a second manager on the same save data raises the boot count to 2. It must then
    // be installed in the umbrella, since that is where the checker looks up the count.
    secondBoot.Initialise(m_saveData.get());
    QNCore::CoreAccessor::Services services;
    services.saveData = m_saveData.get();
    services.useStats = &secondBoot;
    QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
    ASSERT_EQ(secondBoot.GetNumberOfBoots(), 2);
    check.SetGDPRManager(&gdpr);
    StartedSecondsAgo(30.0);
    EXPECT_FALSE(check.CanShowAnyInterstitial()) << "a delay equal to the elapsed time still blocks";
    // The extra half millisecond keeps floating-point rounding from truncating the elapsed time
    // back to 30000.
    Tick(0.0015);  // 30001 ms
    EXPECT_TRUE(check.CanShowAnyInterstitial());
    EXPECT_TRUE(check.CanShowInterstitialAtLocation("before_results"));
}

TEST_F(AdsCheckCanShowTest, TheFirstBootAppliesBothDelays) {
    ASSERT_EQ(m_stats.GetNumberOfBoots(), 1);
    // 100 s is past the 30 s delay, so only the first-boot delay can be blocking here.
    StartedSecondsAgo(100.0);
    EXPECT_FALSE(check.CanShowAnyInterstitial()) << "the first boot's 180 s still hold";
    Tick(80.0);
    EXPECT_FALSE(check.CanShowAnyInterstitial()) << "180000 ms exactly";
    Tick(0.0015);
    EXPECT_TRUE(check.CanShowAnyInterstitial());
}

TEST_F(AdsCheckCanShowTest, LocationsAndCoolDownsAreStrict) {
    // 200 s clears both start delays, leaving the location rules and cool-downs to decide the rest
    // of the test.
    StartedSecondsAgo(200.0);
    const struct {
        const char* location;
        bool want;
    } fresh[] = {{"before_results", true},
                 {"after_results", true},
                 {"never", false},
                 {"Before_Results", false},
                 {"", false}};
    for (const auto& c : fresh)
        EXPECT_EQ(check.CanShowInterstitialAtLocation(c.location), c.want) << c.location;

    // Stamps the global clock and the one of "after_results", but leaves "before_results" without
    // a stamp of its own.
    AdEvents::SendInterstitialAdShown("after_results");
    Tick(60.0);
    EXPECT_FALSE(check.CanShowInterstitialAtLocation("before_results"))
        << "the global 60000 ms: equal blocks";
    Tick(0.002);
    EXPECT_TRUE(check.CanShowInterstitialAtLocation("before_results"))
        << "a location's first show counts only the global cool-down";
    EXPECT_FALSE(check.CanShowInterstitialAtLocation("after_results")) << "its own 90 s still hold";
    // 90.002 s have now passed since the show, just over the location's own 90 s.
    Tick(30.0);
    EXPECT_TRUE(check.CanShowInterstitialAtLocation("after_results"));

    // The last interstitial is 90.002 s old, beyond the global 60 s, so a refusal after this can
    // only come from the rewarded video's spacing.
    AdEvents::SendRewardAdShown("upgrade_speed");
    Tick(30.0);
    EXPECT_FALSE(check.CanShowAnyInterstitial()) << "30 s after a rewarded video";
    Tick(0.002);
    EXPECT_TRUE(check.CanShowAnyInterstitial());
    AdEvents::SendRewardAdSkipped("upgrade_speed");
    EXPECT_TRUE(check.CanShowAnyInterstitial()) << "a skipped video moves no clock";
}

TEST_F(AdsCheckCanShowTest, WithoutSettingsNothingShowsAndTheCoolDownIsZero) {
    StartedSecondsAgo(200.0);
    m_settings.document = nullptr;
    EXPECT_FALSE(check.CanShowAnyInterstitial());
    EXPECT_FALSE(check.CanShowInterstitialAtLocation("before_results"));
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), 0);
    // An empty location list refuses every location, whatever the delays and cool-downs allow.
    UseSettings(R"({"adSettings": {"interstitialLocationSettings": []}})");
    EXPECT_FALSE(check.CanShowInterstitialAtLocation("before_results"));
}

TEST_F(AdsCheckCanShowTest, ARefusedConsentStretchesTheGlobalCoolDown) {
    check.SetGDPRManager(&gdpr);
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), 60000) << "unanswered";
    gdpr.answered = true;
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), 90000);
    gdpr.consented = true;
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), 60000);
    gdpr.consented = false;
    // The player's refusal still stands here, so the disabled flag alone must keep the 1.5
    // multiplier from applying.
    UseSettings(R"({"gdpr": {"enabled": false, "interstitialGlobalCoolDownNoConsentMultiplier": 1.5},
                    "adSettings": {"interstitialGlobalCoolDown": 60000}})");
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), 60000) << "consent rules off";
    // The product holds at the end of the range instead of wrapping.
    UseSettings(R"({"gdpr": {"enabled": true, "interstitialGlobalCoolDownNoConsentMultiplier": 4.0},
                    "adSettings": {"interstitialGlobalCoolDown": 9000000000000000000}})");
    // 9e18 times 4 is 3.6e19, above the int64 limit of about 9.22e18, so the result is clamped to
    // the maximum.
    EXPECT_EQ(check.GetInterstitialGlobalCoolDown(), std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace QNAds
