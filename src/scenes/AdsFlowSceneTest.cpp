// The ads in the booted game on the simulated ad network, with the autopilot playing: the first
// boot's hold, an interstitial the autopilot closes, the cool-downs after it, and the same ads for
// the same seed.

#include "ads/AdEvents.h"
#include "ads/AdsManager.h"
#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "gameplay/UpgradeNames.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "scenes/GameSession.h"
#include "screens/UpgradeButton.h"
#include "support/FakeDevice.h"
#include "support/TempDir.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNScenes {
namespace {

// One ad request, stamped when it ended and not when it was made.
struct AdLine {
    double at;  // real seconds since the launch
    QNAds::AdRequestOutcome ad;
};

// A fresh install played by the autopilot for `seconds` (or until `stop` says so), its ad requests'
// results in order.
std::vector<AdLine> PlayFreshInstall(uint64_t seed, double seconds,
                                     const std::function<bool(const std::vector<AdLine>&)>& stop = {}) {
    // The directory and the device are declared before the session that uses them, so they are
    // destroyed after it.
    skid::testing::TempDir dir;
    skid::FakeDevice device;  // reachable: nothing hangs on the machine's network
    GameSession session({.dataDirectory = dir.Path(),
                         .assetsDirectory = SKIDLINE_ASSETS_DIR,
                         .device = &device,
                         .seed = seed,
                         .autopilot = true});
    std::vector<AdLine> lines;
    // Subscribed before Start, so that a request ending during start-up is recorded too. Unscaled
    // time keeps counting real seconds while the game is slowed or stopped.
    skid::Connection onAd = QNAds::AdEvents::AdRequestEnded.Subscribe([&](const QNAds::AdRequestOutcome& ad) {
        lines.push_back({skid::Time::unscaledTime(), ad});
    });
    EXPECT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    // The time limit becomes a whole number of frames, with the fraction cut off.
    const auto frames = static_cast<int64_t>(seconds / skid::Engine::DEFAULT_FRAME_SECONDS);
    // `stop` is tested before it is called, since calling an empty std::function throws. Without
    // one the run lasts for the full frame count.
    session.TickUntil([&] { return stop && stop(lines); }, frames);
    return lines;
}

TEST(AdsFlow, StartUpBuildsTheManagerOnItsOwnKeptObjectAndAsksForTheFirstInterstitialAfterConsent) {
    skid::testing::TempDir dir;
    skid::FakeDevice device;
    GameSession session(
        {.dataDirectory = dir.Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR, .device = &device});
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
    QNAds::AdsManager* ads = bootstrap->GetAdsManager();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->GetGameObject().GetName(), QNAds::AdsManager::OBJECT_NAME);
    // The ads object sits beside the start-up object and not under it.
    EXPECT_EQ(ads->GetTransform().GetParent(), bootstrap->GetTransform().GetParent());
    EXPECT_TRUE(QNCore::Umbrella::Instance().HasAds());
    EXPECT_EQ(&QNCore::Umbrella::Instance().Ads(), static_cast<QNCore::IAds*>(ads));
    skid::SimulatedAdSdk* network = bootstrap->GetSimulatedAdNetwork();
    ASSERT_NE(network, nullptr);
    // This has to be read before the first tick, while the consent delay is still running.
    EXPECT_TRUE(network->GetCallLog().empty()) << "the network hears nothing before consent is handed over";
    // At 60 frames a second, 150 frames are 2.5 s, just past the hand-over.
    session.Tick(150);  // the consent manager hands over 2 s after start-up
    std::vector<std::string> calls;
    for (const auto& call : network->GetCallLog()) calls.push_back(call.name);
    // The size is asserted first because resize would pad a shorter list with empty strings.
    // Cutting to five leaves later calls free and fixes only the opening order: consent, user and
    // receiver before Init, and Init before the first load.
    ASSERT_GE(calls.size(), 5u);
    calls.resize(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetConsent", "SetUserId", "AttachReceiver", "Init",
                                               "LoadInterstitial"}));
    session.Tick(120);
    EXPECT_TRUE(ads->IsInterstitialReady()) << "the load filled (the network's seeded draw for seed 0)";
}

bool Shown(const AdLine& line) {
    return line.ad.result == "shown";
}

TEST(AdsFlow, TheFirstBootHoldsInterstitialsThenTheAutopilotClosesOneAndTheCoolDownsHold) {
    constexpr double FIRST_BOOT_HOLD = 180.0;  // seconds: the shipped document's first-time delay
    constexpr double GLOBAL_COOL_DOWN = 60.0;
    double shownAt = -1.0;
    // The callback both notes the first shown ad and decides when to stop. The `shownAt < 0.0`
    // guard keeps a later ad from moving the time, and running 65 s past it puts the whole 60 s
    // cool-down on record. If no ad is shown, the run ends at 420 s.
    const std::vector<AdLine> lines = PlayFreshInstall(3, 420.0, [&](const std::vector<AdLine>& so) {
        for (const AdLine& line : so)
            if (Shown(line) && shownAt < 0.0) shownAt = line.at;
        return shownAt > 0.0 && skid::Time::unscaledTime() > shownAt + GLOBAL_COOL_DOWN + 5.0;
    });
    ASSERT_GT(shownAt, 0.0) << "no interstitial was shown and closed";
    int heldEarly = 0, heldAfter = 0;
    // Requests up to 180 s and those strictly inside the cool-down must be refused; the others,
    // the shown ad among them, are checked for kind only. With an ad shown at 200 s, a request at
    // 230 s must be refused, while one at 261 s may go either way.
    for (const AdLine& line : lines) {
        EXPECT_EQ(line.ad.kind, "interstitial");
        if (line.at <= FIRST_BOOT_HOLD) {
            EXPECT_EQ(line.ad.result, "not_shown") << line.ad.location << " at " << line.at;
            ++heldEarly;
        } else if (line.at > shownAt && line.at < shownAt + GLOBAL_COOL_DOWN) {
            EXPECT_EQ(line.ad.result, "not_shown") << "within the cool-down, at " << line.at;
            ++heldAfter;
        }
    }
    // The counts keep the loop from passing on an empty record: at least five requests must fall
    // in the hold, and at least one in the cool-down.
    EXPECT_GT(heldEarly, 4) << "races were run and asked for ads in the first 180 s";
    EXPECT_GT(heldAfter, 0) << "a request came within the cool-down";
    EXPECT_GT(shownAt, FIRST_BOOT_HOLD);
}

TEST(AdsFlow, TheSameSeedGivesTheSameAds) {
    // Loads that do not fill and a fault on the network draw from its own seeded source.
    const std::vector<AdLine> first = PlayFreshInstall(11, 260.0);
    const std::vector<AdLine> second = PlayFreshInstall(11, 260.0);
    ASSERT_EQ(first.size(), second.size());
    // Two empty lists would match as well, so at least one request is required.
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i) {
        // The times must agree as closely as the places and results, because a run that drifts by
        // a frame is no longer the same run.
        EXPECT_DOUBLE_EQ(first[i].at, second[i].at) << i;
        EXPECT_EQ(first[i].ad.location, second[i].ad.location) << i;
        EXPECT_EQ(first[i].ad.result, second[i].ad.result) << i;
    }
}

// Searches depth first, a parent before its children, and returns the first active object of that
// name, or null. An inactive match is passed over and the search goes on.
skid::GameObject* NamedUnder(skid::GameObject& root, const std::string& name) {
    if (root.GetName() == name && root.IsActiveInHierarchy()) return &root;
    for (skid::Transform* child : root.GetTransform().Children())
        if (skid::GameObject* found = NamedUnder(child->GetGameObject(), name)) return found;
    return nullptr;
}

TEST(AdsFlow, TheUpgradesVideoRaisesTheLevelWithoutCoinsAndAnEarlyCloseDoesNot) {
    using QNGameplay::UpgradeButton;
    using QNGameplay::UpgradeManager;
    using QNGameplay::UpgradeNames;
    skid::testing::TempDir dir;
    skid::FakeDevice device;
    skid::SimulatedAdSdk::Script script;
    // The fault is keyed to show 2, which the second watch below relies on; the first has no
    // scripted fault and must pay out.
    script.faultsByShow[2] = skid::SimulatedAdSdk::Fault::EARLY_CLOSE;
    GameSession session({.dataDirectory = dir.Path(),
                         .assetsDirectory = SKIDLINE_ASSETS_DIR,
                         .device = &device,
                         .seed = 5,
                         .adScript = script,
                         .autopilot = true});
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    int races = 0;
    skid::Connection onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { ++races; });
    // A missing screen manager or a missing current screen counts as not being on the start
    // screen, so this can be polled on any frame.
    const auto onStartScreen = [] {
        const UI::Screen* screen =
            UI::ScreenManager::Find() ? UI::ScreenManager::Find()->GetCurrentScreen() : nullptr;
        return screen && screen->GetScreenID() == UI::ScreenID::START_SCREEN;
    };
    // The shipped document offers the video from the second race of a boot, on the third visit
    // without the coins.
    ASSERT_TRUE(session.TickUntil([&] { return races >= 2 && onStartScreen(); }, 60 * 300));
    // The autopilot was needed only to get through the races. From here the test presses the
    // buttons itself, and a playing autopilot could get in first.
    session.GetAutopilot()->SetPlaying(false);
    skid::SimulatedAdSdk* network = QNCore::Bootstrap::Instance()->GetSimulatedAdNetwork();
    ASSERT_NE(network, nullptr);
    UpgradeManager* upgrades = UpgradeManager::Instance();
    const QNCore::SaveData::SubKey speed(UpgradeNames::UPGRADE_SPEED);
    // Taken as a baseline, since the autopilot may have raised the level during its races.
    const int levelBefore = upgrades->GetLevel(UpgradeNames::UPGRADE_SPEED);

    // One visit that offers the video, and a press on it; `close` ends the ad as the player does.
    const auto watch = [&](const std::function<void()>& close) {
        // No money makes the upgrade unaffordable, and a stored count of 2 makes the coming visit
        // the third. Both are set on each watch, and before the screen is replaced, so that the
        // new visit finds them and offers the video again.
        QNGameplay::SimpleBank::Instance()->OverrideMoney(0);
        QNCore::Tessam::SetInt(UpgradeManager::UNAFFORD_COST_KEY, 2, speed);
        UI::GameScreenManager::ReplaceScreen(UI::ScreenID::START_SCREEN);
        session.Tick(60 * 6);  // the screen settles; the next video has loaded
        skid::GameObject* button =
            NamedUnder(UI::ScreenManager::Find()->GetCurrentScreen()->GetGameObject(), "UpgradeButtonSpeed");
        // A failed ASSERT returns from the function it stands in, here only this lambda, which is
        // why the lambda must return void.
        ASSERT_NE(button, nullptr);
        ASSERT_EQ(button->GetComponent<UpgradeButton>()->GetCostType(), UpgradeButton::CostType::VIDEO);
        ASSERT_TRUE(button->GetComponent<skid::ui::Button>()->Press());
        // No tick lies between the press and this check: the ad must be up as soon as the button
        // is pressed.
        ASSERT_TRUE(network->IsAdOnScreen());
        close();
        // About 4 s at 60 frames a second, for the ad to leave the screen and its result to reach
        // the upgrade.
        session.Tick(60 * 4);
        EXPECT_FALSE(network->IsAdOnScreen());
    };
    watch([&] {
        // Waits until the close can be used, as a player who watches the video would, and gives up
        // after 360 frames.
        ASSERT_TRUE(session.TickUntil([&] { return network->IsCloseUsable(); }, 60 * 6));
        network->PressClose();
    });
    EXPECT_EQ(upgrades->GetLevel(UpgradeNames::UPGRADE_SPEED), levelBefore + 1);
    EXPECT_EQ(QNGameplay::SimpleBank::Instance()->Money(), 0) << "no coins taken";

    // Pressed at once, without waiting for IsCloseUsable. The level must then stay at the one
    // gained from the first video: levelBefore + 1, not + 2.
    watch([&] { ASSERT_TRUE(network->PressClose()) << "the scripted early close"; });
    EXPECT_EQ(upgrades->GetLevel(UpgradeNames::UPGRADE_SPEED), levelBefore + 1)
        << "a video closed early gives nothing";
}

}  // namespace
}  // namespace QNScenes
