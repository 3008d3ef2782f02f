/*
 * Tests the connection gate with real save data, use statistics and engine, and with fakes for the
 * device, the settings service and the popup opener. The fixture registers them all with the
 * Umbrella singleton, through which the gate finds everything but its popups. One test walks a
 * table of conditions with a new gate per row, one steps frames to check the timing of the
 * polling, and one removes the services altogether.
 */
#include "settings/NetworkSettingsManager.h"

#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/json/JsonSerializer.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/storage/PreferenceStore.h"
#include "settings/GameSettings.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNSettings {
namespace {

using QNCore::Stats::UseStatsManager;

struct FakeDeviceSettings final : QNCore::IDeviceSettings {
    bool reachable = false;
    std::string GetLanguageCode() override { return "en"; }
    std::string GetRegion() override { return "GB"; }
    bool HasInternetReachability() override { return reachable; }
};

// A null document, the initial state, stands for settings that are not there at all.
struct FakeSettingsService final : QNCore::IGameSettingsService {
    std::shared_ptr<GameSettings> document;
    std::shared_ptr<const GameSettings> GetGameSettings() override { return document; }
};

// The screen stack as the gate sees it: which popups it could open and which are up.
struct FakePopUps final : QNCore::IPopUpOpener {
    // Counts itself in the opener's open total, which only Close lowers, and only once. Destroying
    // a popup without closing it leaves the total up, so a total back at zero proves that the gate
    // really called Close.
    struct Shown final : QNCore::IOpenPopUp {
        explicit Shown(int& open) : m_open(open) { ++m_open; }
        void Close() override {
            if (!m_closed) --m_open;
            m_closed = true;
        }
        int& m_open;
        bool m_closed = false;
    };
    bool hasTemplate = true;
    bool canOpen = true;
    int opened = 0;
    int open = 0;
    bool HasPopUpTemplate(const std::string& name) const override {
        // Comparing the name also checks that Initialise, called without a template, falls back to
        // the default one.
        return hasTemplate && name == NetworkSettingsManager::FORCE_CONNECTION_POPUP;
    }
    std::unique_ptr<QNCore::IOpenPopUp> OpenPopUp(const std::string&) override {
        if (!canOpen) return nullptr;
        ++opened;
        return std::make_unique<Shown>(open);
    }
};

class NetworkSettingsManagerTest : public ::testing::Test {
protected:
    // The save data is initialised before the statistics that are built on it, and the services
    // are registered before any test asks the gate, which looks them up at each call.
    NetworkSettingsManagerTest()
        : m_store(m_dir.File("prefs.db")), m_saveData(m_store), m_stats(0), m_gate(m_engine.Coroutines()) {
        EXPECT_TRUE(m_saveData.Initialise(nullptr));
        m_stats.Initialise(&m_saveData);
        QNCore::CoreAccessor::Services services;
        services.deviceSettings = &m_device;
        services.useStats = &m_stats;
        services.saveData = &m_saveData;
        services.networkSettings = &m_gate;
        QNCore::Umbrella::Instance().InitialiseCoreUmbrella(services);
        QNCore::Umbrella::Instance().InitialiseGameSettingsUmbrella(&m_settings);
        QNCore::Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_analytics);
        m_gate.Initialise(&m_popUps);
    }
    // The singleton outlives the fixture. Clearing it in the destructor body, before the members
    // go, keeps it from holding pointers to destroyed objects.
    ~NetworkSettingsManagerTest() override { QNCore::Umbrella::Instance().Clear(); }

    // Writes the counters straight into the save data under the keys of UseStatsManager, sparing
    // the tests from simulating boots and races. All three arguments are ints, so mind their
    // order: boots, sessions, plays.
    void SetCounters(int boots, int sessions, int plays) {
        m_saveData.SetInt(UseStatsManager::STATS_BOOT_COUNT, {}, boots);
        m_saveData.SetInt(UseStatsManager::STATS_SESSION_COUNT, {}, sessions);
        m_saveData.SetInt(UseStatsManager::TOTAL_NUMBER_OF_PLAYS, {}, plays);
    }
    // Null means no settings document, while "{}" gives a document without sections; the gate
    // handles these in separate checks. The decoded result is dereferenced at once, so the text
    // must be valid JSON.
    void UseSettings(const char* json) {
        if (!json) {
            m_settings.document.reset();
            return;
        }
        m_settings.document = std::make_shared<GameSettings>();
        m_settings.document->ParseResponse(*QNCore::JsonSerializer::JsonDecode(json), true);
    }
    size_t NoConnectionEvents() const {
        size_t count = 0;
        // The comparison adds 1 for a match and 0 otherwise. The name is spelled out rather than
        // taken from the constant, so a change to the event that is sent fails the test.
        for (const auto& event : m_analytics.Events()) count += event.name == "no_internet_connection";
        return count;
    }

    skid::testing::TempDir m_dir;
    skid::Engine m_engine;
    skid::PreferenceStore m_store;
    QNCore::SaveData::SaveDataManager m_saveData;
    UseStatsManager m_stats;
    FakeDeviceSettings m_device;
    FakeSettingsService m_settings;
    QNCore::RecordingAnalytics m_analytics;
    FakePopUps m_popUps;
    // Declared last and so destroyed first, while the popups and the engine it refers to still
    // exist.
    NetworkSettingsManager m_gate;
};

// The three thresholds differ so that a mix-up of counters shows: 3 boots, 4 sessions and 5 plays
// hold the game only if each is compared with its own limit.
constexpr const char* GATE_ON = R"({"forceConnectionSettings": {"enabled": true,
    "showAfterXBoots": 3, "showAfterXSessions": 4, "showAfterXGames": 5}})";

TEST_F(NetworkSettingsManagerTest, TheGateHoldsTheGameOnlyOfflineOnceEveryThresholdIsReached) {
    // The "short" rows put one counter just below its limit, such as 2 boots against 3, and leave
    // the others at 9. The last row sets no thresholds and has zero counters, so it also expects
    // absent thresholds to count as reached.
    const struct {
        const char* name;
        bool reachable;
        bool hasTemplate;
        bool canOpen;
        const char* settings;
        int boots, sessions, plays;
        bool mayPlay;
    } cases[] = {
        {"all thresholds reached", false, true, true, GATE_ON, 3, 4, 5, false},
        {"all thresholds passed", false, true, true, GATE_ON, 9, 9, 9, false},
        {"online", true, true, true, GATE_ON, 9, 9, 9, true},
        {"no popup template", false, false, true, GATE_ON, 9, 9, 9, true},
        {"the popup cannot open", false, true, false, GATE_ON, 9, 9, 9, true},
        {"no settings document", false, true, true, nullptr, 9, 9, 9, true},
        {"no section", false, true, true, "{}", 9, 9, 9, true},
        {"section disabled", false, true, true, R"({"forceConnectionSettings": {"enabled": false}})", 9, 9, 9,
         true},
        {"boots short", false, true, true, GATE_ON, 2, 9, 9, true},
        {"sessions short", false, true, true, GATE_ON, 9, 3, 9, true},
        {"plays short", false, true, true, GATE_ON, 9, 9, 4, true},
        {"the Android variant disabled wins", false, true, true,
         R"({"forceConnectionSettingsAndroid": {"enabled": false}, "forceConnectionSettings": {"enabled": true}})",
         9, 9, 9, true},
        {"the Android variant enabled wins", false, true, true,
         R"({"forceConnectionSettingsAndroid": {"enabled": true}, "forceConnectionSettings": {"enabled": false}})",
         0, 0, 0, false},
    };
    // Each row gets its own gate and popups, as a popup left up by one row would otherwise answer
    // for the next. The popups are declared first so that they outlive the gate.
    for (const auto& c : cases) {
        FakePopUps popUps;
        NetworkSettingsManager gate(m_engine.Coroutines());
        popUps.hasTemplate = c.hasTemplate;
        popUps.canOpen = c.canOpen;
        gate.Initialise(&popUps);
        m_device.reachable = c.reachable;
        UseSettings(c.settings);
        SetCounters(c.boots, c.sessions, c.plays);
        m_analytics.Clear();

        EXPECT_EQ(gate.CheckForConnectionToPlay({}), c.mayPlay) << c.name;
        EXPECT_EQ(popUps.open, c.mayPlay ? 0 : 1) << c.name;
        EXPECT_EQ(gate.IsForceConnectionPopUpOpen(), !c.mayPlay) << c.name;
        // The row whose popup cannot open still expects one event, because the gate reports before
        // it tries to open.
        EXPECT_EQ(NoConnectionEvents(), !c.mayPlay || !c.canOpen ? 1u : 0u) << c.name;
    }
}

TEST_F(NetworkSettingsManagerTest, ThePopupChecksEverySecondAndClosesOnceOnline) {
    UseSettings(GATE_ON);
    SetCounters(3, 4, 5);
    int closed = 0;
    // Asking through Tessam rather than m_gate also covers the route by way of the registered
    // networkSettings service.
    EXPECT_FALSE(QNCore::Tessam::CheckCanPlay([&closed] { ++closed; }));
    EXPECT_FALSE(QNCore::Tessam::CheckCanPlay([&closed] { ++closed; }));  // the same popup holds both callers
    EXPECT_EQ(m_popUps.opened, 1);

    // At 60 frames a second this passes the checks at 1 s and 2 s, both offline. The back press
    // that follows must not close the popup.
    m_engine.RunFrames(150);  // offline for 2.5 s
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(m_popUps.open, 1);

    m_device.reachable = true;  // between two checks
    // Frame 170 is about 2.8 s, just before the third check, so being online has no effect yet.
    // The next 20 frames reach about 3.2 s and cross it.
    m_engine.RunFrames(20);
    EXPECT_EQ(m_popUps.open, 1);
    EXPECT_EQ(closed, 0);
    m_engine.RunFrames(20);  // past the 3 s check
    EXPECT_EQ(m_popUps.open, 0);
    EXPECT_FALSE(m_gate.IsForceConnectionPopUpOpen());
    EXPECT_EQ(closed, 2);

    // Two more seconds show that the polling has ended and that neither callback runs again.
    m_engine.RunFrames(120);
    EXPECT_EQ(closed, 2);
    EXPECT_TRUE(QNCore::Tessam::CheckCanPlay({}));
}

TEST_F(NetworkSettingsManagerTest, WithoutAGateThePlayerMayAlwaysPlay) {
    // Empty services replace the fixture's, so there is no gate to ask and both questions fall
    // back to letting the player go on.
    QNCore::Umbrella::Instance().InitialiseCoreUmbrella({});
    EXPECT_TRUE(QNCore::Tessam::CheckCanPlay({}));
    EXPECT_FALSE(QNCore::Tessam::IsInAirplaneMode());
}

}  // namespace
}  // namespace QNSettings
