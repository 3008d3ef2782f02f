/*
 * Builds a working ads environment for each test and records what comes out of it. The constructor
 * puts save data on a store in a temporary directory and registers it, the use statistics, the
 * settings and the analytics with the umbrella. A test then calls StartAds, which creates the
 * simulated network and the manager, and moves time with Run, Tick or CloseAdWhenUsable. Results
 * collect in outcomes, started and muted through event subscriptions, and in the recorded
 * analytics. The umbrella is given pointers to members of the fixture, so the destructor clears it
 * before they go.
 */
#pragma once

// An engine with the ads manager over the simulated ad network, the settings document, save data
// and use statistics it reads, and recording analytics: timed behaviour runs on the engine's
// manual clock, with the wall clock moving with the frames.

#include "ads/AdEvents.h"
#include "ads/AdsManager.h"
#include "core/json/JsonSerializer.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/engine/Engine.h"
#include "platform/engine/StaticResets.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "settings/GameSettings.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QNAds::testing {

// Hands out whichever document was set last, null before the first. A caller that keeps the
// returned pointer keeps the old document alive after a swap.
class FixedSettings final : public QNCore::IGameSettingsService {
public:
    std::shared_ptr<const QNSettings::GameSettings> GetGameSettings() override { return document; }
    std::shared_ptr<QNSettings::GameSettings> document;
};

// Answers from two flags the test sets. They are separate from the fixture's consent, which
// StartAds passes to SetConsent.
class FakeGDPR final : public QNCore::IGDPR {
public:
    bool HasAnsweredGDPR() override { return answered; }
    bool HasGivenConsent() override { return consented; }
    void DoOnApplicationPause(bool) override {}
    bool answered = false;
    bool consented = false;
};

// The shipped document's ad rules, with delays a test can pass quickly.
inline constexpr const char* AD_RULES = R"({
  "gdpr": {"enabled": true, "interstitialGlobalCoolDownNoConsentMultiplier": 1.5},
  "adSettings": {
    "interstitialGlobalCoolDown": 60000, "rewardAdInterstitialCooldown": 30000,
    "firstTimeInterstitialStartDelay": 180000, "interstitialStartDelay": 30000,
    "interstitialLocationSettings": [
      {"location": "before_results", "canShow": true, "cooldown": 60000},
      {"location": "after_results", "canShow": true, "cooldown": 90000},
      {"location": "never", "canShow": false, "cooldown": 0}]},
  "adsPlacementProviders": {"interstitial": "IronSource", "playable": "None", "reward": "IronSource",
                            "banner": "IronSource"}
})";

class AdsTestScene : public ::testing::Test {
protected:
    static constexpr int64_t START_TIME_MS = 1766000000000;
    static constexpr double FRAME = 1.0 / 60.0;

    AdsTestScene() {
        m_engine.SetWallClock(&m_clock);
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        m_saveData = std::make_unique<QNCore::SaveData::SaveDataManager>(*m_store);
        EXPECT_TRUE(m_saveData->Initialise(nullptr));
        m_stats.Initialise(m_saveData.get());
        QNCore::CoreAccessor::Services services;
        services.saveData = m_saveData.get();
        services.useStats = &m_stats;
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
        UseSettings(AD_RULES);
        QNCore::Umbrella::Instance().InitialiseGameSettingsUmbrella(&m_settings);
        QNCore::Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_analytics);
        m_onEnded =
            AdEvents::AdRequestEnded.Subscribe([this](const AdRequestOutcome& o) { outcomes.push_back(o); });
        // A start raises muted to 1 and its AdShown or AdFailedShow brings it back to 0; a second
        // ending for the same start would leave -1.
        m_onStarted = AdEvents::AdStartedShow.Subscribe([this] {
            ++started;
            ++muted;
        });
        m_onShown = AdEvents::AdShown.Subscribe([this](const std::string&) { --muted; });
        m_onFailed = AdEvents::AdFailedShow.Subscribe([this] { --muted; });
    }
    ~AdsTestScene() override {
        // The manager holds a plain pointer to sdk, which is declared after m_engine and so is
        // destroyed before it. Emptying the scene here removes the manager while the network and
        // the umbrella's services still exist.
        m_engine.GetScene().DestroyEverything();
        QNCore::Umbrella::Instance().Clear();
        m_onEnded = {};
        m_onStarted = {};
        m_onShown = {};
        m_onFailed = {};
        skid::StaticResets::ClearAll();
    }

    void UseSettings(std::string_view json) {
        // A fresh document each time, so nothing carries over from the previous rules. m_settings
        // itself stays registered, so a swap in mid-test shows at the next GetGameSettings call.
        auto document = std::make_shared<QNSettings::GameSettings>();
        auto value = QNCore::JsonSerializer::JsonDecode(json);
        EXPECT_TRUE(value && value->IsTable()) << json;
        if (value) document->ParseResponse(std::move(*value), true);
        m_settings.document = document;
    }

    // The manager on its object over a simulated network that always fills at once, unless the
    // script says otherwise; the first interstitial is asked for as start-up does, and consent is
    // handed over (which starts the network) as the consent manager does.
    AdsManager& StartAds(skid::SimulatedAdSdk::Script script = FullFill(), bool withNetwork = true) {
        skid::SimulatedAdSdk::Options options;
        options.seed = 7;
        options.script = std::move(script);
        // Reads the member at each call, so a test can change reachable while the ads are running.
        options.reachable = [this] { return reachable; };
        sdk = std::make_unique<skid::SimulatedAdSdk>(std::move(options));
        skid::GameObject* object = m_engine.GetScene().CreateGameObject(AdsManager::OBJECT_NAME);
        // Without a network the manager gets null, though sdk still exists. Call StartAds once per
        // test: a second call would destroy the sdk the first manager points to.
        ads = object->AddComponent<AdsManager>(withNetwork ? sdk.get() : nullptr, "vendor-1");
        ads->Initialise();
        ads->SetGDPRManager(&gdpr);
        ads->LoadInterstitial();
        if (consent) ads->SetConsent(*consent);
        QNCore::Umbrella::Instance().InitialiseAdsUmbrella(ads);
        return *ads;
    }

    static skid::SimulatedAdSdk::Script FullFill() {
        skid::SimulatedAdSdk::Script script;
        script.fillRate = 1.0f;
        script.loadLatency = 0.0f;
        return script;
    }

    // Real seconds of frames, the calendar moving with them.
    void Run(double seconds) {
        // Rounded, because the division can land just under a whole number and truncating would
        // lose a frame: 0.5 s gives 30 frames. Less than half a frame runs none.
        const int frames = static_cast<int>(std::lround(seconds / FRAME));
        for (int i = 0; i < frames; ++i) Tick(FRAME);
    }
    void Tick(double seconds) {
        m_engine.Tick(seconds);
        m_ticked += seconds;
        // Set from the running total, since rounding each frame would drift: 60 frames of 17 ms
        // make 1020 ms, while the total gives 1000. It follows the engine's tick, so code inside a
        // frame sees the wall time of the frame before.
        m_clock.Set(START_TIME_MS + static_cast<int64_t>(std::llround(m_ticked * 1000.0)));
    }
    // Frames until the close button works, then a press on it.
    bool CloseAdWhenUsable(double maxSeconds = 10.0) {
        // Checked before each frame, so a button that already works is pressed without time
        // passing. False means the wait ran out or the press itself returned false. Needs StartAds
        // first, as sdk is null until then.
        for (double t = 0.0; t < maxSeconds; t += FRAME) {
            if (sdk->IsCloseUsable()) return sdk->PressClose();
            Tick(FRAME);
        }
        return false;
    }

    int Count(const std::string& event) const {
        int n = 0;
        for (const auto& sent : m_analytics.Events()) n += sent.name == event;
        return n;
    }
    std::vector<std::string> EventNames() const {
        std::vector<std::string> names;
        for (const auto& sent : m_analytics.Events()) names.push_back(sent.name);
        return names;
    }

    // Declared first so it is destroyed last, after the store whose file lies in it. Likewise
    // m_clock precedes the engine that points to it, and m_store the save data built on it.
    skid::testing::TempDir m_dir;
    skid::ManualWallClock m_clock{START_TIME_MS};
    skid::Engine m_engine;
    std::unique_ptr<skid::PreferenceStore> m_store;
    std::unique_ptr<QNCore::SaveData::SaveDataManager> m_saveData;
    QNCore::Stats::UseStatsManager m_stats{START_TIME_MS};
    FixedSettings m_settings;
    QNCore::RecordingAnalytics m_analytics;
    FakeGDPR gdpr;
    bool reachable = true;
    std::optional<bool> consent = true;  // what StartAds hands over; none: nothing
    std::unique_ptr<skid::SimulatedAdSdk> sdk;
    AdsManager* ads = nullptr;
    // Seconds passed through Tick; ticking m_engine directly would leave the wall clock behind.
    double m_ticked = 0.0;

    std::vector<AdRequestOutcome> outcomes;
    int started = 0;
    int muted = 0;  // AdStartedShow not yet answered by AdShown or AdFailedShow

private:
    skid::Connection m_onEnded, m_onStarted, m_onShown, m_onFailed;
};

}  // namespace QNAds::testing
