/*
 * Plays launches, sessions and pauses of the game against the usage counters, using a preference
 * file in a temporary directory, a clock moved by hand and an analytics service that records what
 * it is sent. Launch stands for a start of the process and PlayFor for play that ends in the
 * background; the checks then read the getters, the stored values or the recorded events. The
 * services are registered in the process-wide Umbrella, so the fixture sets analytics before each
 * test and clears everything after it.
 */
#include "core/stats/UseStatsManager.h"

#include "core/EmbededVersion.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "support/FakeAds.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace QNCore::Stats {
namespace {

using SaveData::SubKey;

constexpr int64_t INSTALL_MS = 1'766'000'000'000;
// Only has to differ from EmbededVersion::Version: the update test rests on that difference.
constexpr const char* OLD_VERSION = "1.1.0.600";

// Launches of the game on one preference file: each saves what the last one kept, reopens the
// store and starts a new manager at the clock's time.
class UseStatsTest : public ::testing::Test {
protected:
    // The manager is handed its start time only and takes later times from the engine's wall
    // clock, so the manual clock must be installed there for Advance to have an effect.
    UseStatsTest() : m_clock(INSTALL_MS) {
        m_engine.SetWallClock(&m_clock);
        Umbrella::Instance().InitialiseAnalyticsUmbrella(&m_analytics);
    }
    // The Umbrella is a static that outlives the fixture. Without this it would keep pointers to
    // m_analytics and to services that were locals of the test body.
    void TearDown() override { Umbrella::Instance().Clear(); }

    // The Save at the top is what carries values from one launch to the next, since everything
    // after it is rebuilt from the file. A failed ASSERT here returns from Launch only, not from
    // the calling test.
    void Launch() {
        if (m_saveData) {
            ASSERT_TRUE(m_saveData->Save());
        }
        // Users go before what they use: the manager holds a raw pointer to the save data, which
        // was built on the store that is replaced next.
        m_stats.reset();
        m_saveData.reset();
        m_store = std::make_unique<skid::PreferenceStore>(m_dir.File("prefs.db"));
        m_saveData = std::make_unique<SaveData::SaveDataManager>(*m_store);
        ASSERT_TRUE(m_saveData->Initialise(nullptr));
        m_stats = std::make_unique<UseStatsManager>(m_clock.NowMilliseconds());
        m_stats->Initialise(m_saveData.get());
    }

    // A session of `ms` milliseconds from now, ending in the background.
    void PlayFor(int64_t ms) {
        // A negative `ms` sets the clock back.
        m_clock.Advance(ms);
        m_stats->DoOnApplicationPause(true);
    }

    // The defaults -1 and "-" tell an absent key from a stored 0 or empty string, which the
    // manager's own getters cannot do.
    int64_t StoredLong(const char* key) const { return m_saveData->GetLong(key, SubKey(), -1); }
    std::string StoredString(const char* key) const { return m_saveData->GetString(key, SubKey(), "-"); }
    const std::vector<RecordingAnalytics::SentEvent>& Events() const { return m_analytics.Events(); }

    // Members are destroyed in reverse order: the manager, then its save data, then the store, and
    // the directory with the file last.
    skid::testing::TempDir m_dir;
    skid::Engine m_engine;
    skid::ManualWallClock m_clock;
    RecordingAnalytics m_analytics;
    std::unique_ptr<skid::PreferenceStore> m_store;
    std::unique_ptr<SaveData::SaveDataManager> m_saveData;
    std::unique_ptr<UseStatsManager> m_stats;
};

TEST_F(UseStatsTest, FreshInstallStampsTimeAndVersionsAndLaterLaunchesCount) {
    Launch();
    EXPECT_EQ(m_stats->GetInstallTime(), INSTALL_MS);
    EXPECT_EQ(m_stats->GetNumberOfBoots(), 1);
    EXPECT_EQ(m_stats->GetNumberOfBootsThisVersion(), 1);
    // A launch raises the boot count but not the session count, which goes up on a resume.
    EXPECT_EQ(m_stats->GetNumberOfSessions(), 0);
    EXPECT_EQ(StoredString(UseStatsManager::CURRENT_INSTALL_VERSION), EmbededVersion::Version);
    EXPECT_EQ(StoredString(UseStatsManager::ORIGINAL_INSTALL_VERSION), EmbededVersion::Version);
    EXPECT_FALSE(m_stats->GetHasBeenUpdated());

    // 1000 ms * 3600 is one hour, the 3'600'000 expected below.
    m_clock.Advance(UseStatsManager::MIN_REPORTED_SESSION_LENGTH * 3600);
    Launch();
    EXPECT_EQ(m_stats->GetInstallTime(), INSTALL_MS);
    EXPECT_EQ(m_stats->GetTimeSinceInstallTime(), 3'600'000);
    EXPECT_EQ(m_stats->GetNumberOfBoots(), 2);
    EXPECT_EQ(m_stats->GetNumberOfBootsThisVersion(), 2);
}

TEST_F(UseStatsTest, FirstLaunchAfterAnUpdateRestartsTheVersionCounts) {
    // This launch only provides an open store. The values written next reach the file through the
    // Save at the start of the second Launch.
    Launch();
    // What an older build left behind.
    m_saveData->SetString(UseStatsManager::CURRENT_INSTALL_VERSION, SubKey(), OLD_VERSION);
    m_saveData->SetString(UseStatsManager::ORIGINAL_INSTALL_VERSION, SubKey(), OLD_VERSION);
    m_saveData->SetInt(UseStatsManager::STATS_BOOT_COUNT, SubKey(), 7);
    m_saveData->SetInt(UseStatsManager::STATS_BOOT_COUNT_THIS_VERSION, SubKey(), 7);
    m_saveData->SetInt(UseStatsManager::STATS_SESSION_COUNT, SubKey(), 12);
    m_saveData->SetInt(UseStatsManager::STATS_SESSION_COUNT_THIS_VERSION, SubKey(), 12);

    Launch();
    // The totals carry on (7 + 1 = 8 boots, 12 sessions), while the counts of this version restart
    // at 0 and this boot makes the first one 1.
    EXPECT_EQ(m_stats->GetNumberOfBoots(), 8);
    EXPECT_EQ(m_stats->GetNumberOfBootsThisVersion(), 1);
    EXPECT_EQ(m_stats->GetNumberOfSessions(), 12);
    EXPECT_EQ(m_stats->GetNumberOfSessionsThisVersion(), 0);
    EXPECT_EQ(StoredString(UseStatsManager::CURRENT_INSTALL_VERSION), EmbededVersion::Version);
    EXPECT_EQ(StoredString(UseStatsManager::ORIGINAL_INSTALL_VERSION), OLD_VERSION);
    EXPECT_TRUE(m_stats->GetHasBeenUpdated());

    Launch();  // the next launch of the same build is no longer a version change
    EXPECT_EQ(m_stats->GetNumberOfBootsThisVersion(), 2);
    // Still true because the original version stays OLD_VERSION; only the current one was brought
    // up to date.
    EXPECT_TRUE(m_stats->GetHasBeenUpdated());
}

TEST_F(UseStatsTest, ATenSecondSessionAddsItsLengthAndSendsTheEvent) {
    skid::testing::FakeAds ads;
    ads.ShowRewardAd("upgrade_speed", nullptr);  // on screen as the session ends
    Umbrella::Instance().InitialiseAdsUmbrella(&ads);
    Launch();
    PlayFor(10'000);

    EXPECT_EQ(StoredLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME), 10'000);
    EXPECT_EQ(StoredLong(UseStatsManager::STATS_SESSION_FINISHED_TIME_STAMP), INSTALL_MS + 10'000);
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0].name, "session_length");
    const AnalyticsParams& params = Events()[0].params;
    // No popup canvas yet: no names.
    ASSERT_EQ(params.Size(), 4u);
    // Rows are compared by index, so the order of the parameters is checked as well as their
    // values. The size assertion above keeps the loop inside this table.
    const struct {
        const char* key;
        JsonValue want;
    } expected[] = {{"start_time", JsonValue(INSTALL_MS)},
                    {"end_time", JsonValue(INSTALL_MS + 10'000)},
                    {"session_length", JsonValue(int64_t{10'000})},
                    {"ad_showing", JsonValue(true)}};
    for (size_t i = 0; i < params.Size(); ++i) {
        EXPECT_EQ(params.KeyAt(i), expected[i].key) << i;
        EXPECT_EQ(params.ValueAt(i), expected[i].want) << expected[i].key;
    }
    EXPECT_TRUE(params.Find("session_length")->IsInt64());
}

TEST_F(UseStatsTest, SessionsOfOneSecondOrLessSendNothingButStillCount) {
    const struct {
        int64_t lengthMs;
        size_t events;
    } cases[] = {{0, 0}, {999, 0}, {1000, 0}, {1001, 1}};
    // All cases share one file, so the stored total grows 0, 999, 1999, 3000. Clearing the events
    // makes each event count that of its own case.
    for (auto c : cases) {
        m_analytics.Clear();
        Launch();
        // Read at the moment of launch, when the current session is 0 long, so this equals the
        // stored total.
        const int64_t before = m_stats->GetAccumulativeSessionTime();
        PlayFor(c.lengthMs);
        EXPECT_EQ(Events().size(), c.events) << c.lengthMs;
        EXPECT_EQ(StoredLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME), before + c.lengthMs) << c.lengthMs;
    }
}

TEST_F(UseStatsTest, ResumeStartsANewSessionAndBackgroundTimeIsNotPlayTime) {
    Launch();
    PlayFor(10'000);
    m_clock.Advance(60'000);  // in the background
    EXPECT_EQ(m_stats->GetAccumulativeSessionTime(), 10'000);
    m_stats->DoOnApplicationPause(true);  // a second pause report changes nothing
    EXPECT_EQ(StoredLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME), 10'000);
    EXPECT_EQ(Events().size(), 1u);

    m_stats->DoOnApplicationPause(false);
    // 10'000 played plus 60'000 in the background: the new session starts at the resume.
    EXPECT_EQ(m_stats->GetSessionStartTime(), INSTALL_MS + 70'000);
    EXPECT_EQ(m_stats->GetNumberOfSessions(), 1);
    EXPECT_EQ(m_stats->GetNumberOfSessionsThisVersion(), 1);

    m_clock.Advance(2'500);
    EXPECT_EQ(m_stats->GetTimeSinceSessionStartTime(), 2'500);
    // 10'000 stored plus 2'500 running; the minute in the background is left out.
    EXPECT_EQ(m_stats->GetAccumulativeSessionTime(), 12'500);
    EXPECT_EQ(m_stats->GetAccumulativeSessionTimeSeconds(), 12);  // truncated, the current session in
    // The clock has already moved 2'500 in this session, so it ends 5'000 long and the total
    // becomes 15'000.
    PlayFor(2'500);
    EXPECT_EQ(StoredLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME), 15'000);
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[1].params.Find("start_time")->AsInt64(), INSTALL_MS + 70'000);
}

TEST_F(UseStatsTest, AClockSetBackTakesNothingOffThePlayTime) {
    Launch();
    PlayFor(5'000);
    m_stats->DoOnApplicationPause(false);
    // The session would be -60'000 long. It counts as 0, so the total stays 5'000, and 0 is too
    // short for a second event.
    PlayFor(-60'000);
    EXPECT_EQ(StoredLong(UseStatsManager::ACCUMULATIVE_SESSION_TIME), 5'000);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(UseStatsTest, AnInstallTimeThatIsNotANumberReadsZeroAndIsStampedAgain) {
    Launch();
    // The text starts with digits, so a parser that stopped at the first bad character would
    // answer 12 instead of 0.
    m_saveData->SetString(UseStatsManager::STATS_INSTALL_TIME, SubKey(), "12h30");
    EXPECT_EQ(m_stats->GetInstallTime(), 0);
    m_clock.Advance(5'000);
    Launch();
    EXPECT_EQ(m_stats->GetInstallTime(), INSTALL_MS + 5'000);
}

TEST_F(UseStatsTest, PlaysCountForTheLaunchAndForTheInstall) {
    Launch();
    m_stats->RecordANewPlay();
    m_stats->RecordANewPlay();
    EXPECT_EQ(m_stats->GetNumberOfPlaysThisBoot(), 2);
    EXPECT_EQ(m_stats->GetTotalNumberOfPlays(), 2);
    Launch();
    m_stats->RecordANewPlay();
    // The count for the launch lives in the manager object and starts again with a new one; the
    // total comes from the store, 2 + 1 = 3.
    EXPECT_EQ(m_stats->GetNumberOfPlaysThisBoot(), 1);
    EXPECT_EQ(m_stats->GetTotalNumberOfPlays(), 3);
}

TEST_F(UseStatsTest, WithoutAStoreReadsAnswerZeroAndNothingIsWritten) {
    UseStatsManager stats(INSTALL_MS);
    stats.Initialise(nullptr);
    stats.RecordANewPlay();
    EXPECT_EQ(stats.GetNumberOfBoots(), 0);
    EXPECT_EQ(stats.GetInstallTime(), 0);
    EXPECT_EQ(stats.GetTotalNumberOfPlays(), 0);
    // Kept in memory, so it counts even without a store.
    EXPECT_EQ(stats.GetNumberOfPlaysThisBoot(), 1);
    EXPECT_FALSE(stats.GetHasBeenUpdated());
    m_clock.Advance(3'000);
    EXPECT_EQ(stats.GetAccumulativeSessionTime(), 3'000);
    stats.DoOnApplicationPause(true);
    // The 3'000 ms had nowhere to be stored, and in the background no running session is added, so
    // the answer falls back to 0.
    EXPECT_EQ(stats.GetAccumulativeSessionTime(), 0);
    // The event does not depend on the store: 3'000 ms is over the minimum, so it is sent.
    EXPECT_EQ(Events().size(), 1u);
}

// The popup canvas of the core UI, with the placement the UI layer reports for each child.
class CanvasUI final : public ICoreUI {
public:
    explicit CanvasUI(skid::GameObject* canvas) : m_canvas(canvas) {}
    void ShowPopUpInfo(std::function<void()>, const std::string&) override {}
    skid::GameObject* GetCanvas() override { return m_canvas; }

private:
    skid::GameObject* m_canvas;
};

TEST_F(UseStatsTest, TheSessionEventNamesTheTopmostPopupAndScreen) {
    using Placement = UseStatsManager::CanvasPlacement;
    struct Child {
        const char* name;
        std::optional<Placement> placement;  // none: no canvas on it or its parents
        bool active = true;
    };
    // Replaces keeps the held item on a full tie, so "the later child" can win only if the
    // children are visited from last to first. In the last case "Hidden" has the highest layer and
    // order, so it would take the screen slot if inactive children were not skipped.
    const struct {
        const char* label;
        std::vector<Child> children;  // first to last
        const char* popUp;            // null: not sent
        const char* screen;
    } cases[] = {
        {"higher order wins in one layer",
         {{"Shop", Placement{0, 5, true}}, {"Info", Placement{0, 1, true}}},
         "Shop",
         nullptr},
        {"equal orders: the later child",
         {{"First", Placement{0, 3, true}}, {"Second", Placement{0, 3, true}}},
         "Second",
         nullptr},
        {"a higher layer beats any order",
         {{"Top", Placement{2, 0, true}}, {"Busy", Placement{1, 99, true}}},
         "Top",
         nullptr},
        {"popups and screens keep separate slots",
         {{"Gameplay", Placement{0, 0, false}},
          {"Start", Placement{0, 1, false}},
          {"Rate", Placement{0, 0, true}}},
         "Rate",
         "Start"},
        {"inactive children and children without a canvas are skipped",
         {{"Results", Placement{0, 0, false}},
          {"Hidden", Placement{9, 9, false}, false},
          {"Loose", std::nullopt}},
         nullptr,
         "Results"},
    };
    for (const auto& c : cases) {
        m_analytics.Clear();
        skid::Scene& scene = m_engine.GetScene();
        skid::GameObject* canvas = scene.CreateGameObject("PopupCanvas");
        std::map<std::string, Placement> placements;
        for (const Child& child : c.children) {
            skid::GameObject* object = scene.CreateGameObject(child.name, &canvas->GetTransform());
            object->SetActive(child.active);
            // A child left out of the map is one for which the reader below answers none.
            if (child.placement) placements[child.name] = *child.placement;
        }
        CanvasUI ui(canvas);
        // Replaces the whole core accessor, and with it the pointer to the previous pass's `ui`,
        // which is gone by now.
        Umbrella::Instance().InitialiseCoreUmbrella({.coreUI = &ui});
        Launch();
        // The reader belongs to the manager that Launch has just made, so each pass sets it again.
        // It refers to this pass's `placements` and must not be called after the pass ends.
        m_stats->SetCanvasPlacementReader([&](skid::GameObject& child) -> std::optional<Placement> {
            auto found = placements.find(child.GetName());
            if (found == placements.end()) return std::nullopt;
            return found->second;
        });
        PlayFor(2'000);

        ASSERT_EQ(Events().size(), 1u) << c.label;
        const AnalyticsParams& params = Events()[0].params;
        const JsonValue* popUp = params.Find("pop_up_name");
        const JsonValue* screen = params.Find("screen_name");
        // "(none)" stands for a missing parameter on both sides, so a null in the table matches a
        // name that was not sent.
        EXPECT_EQ(popUp ? popUp->AsString() : "(none)", c.popUp ? c.popUp : "(none)") << c.label;
        EXPECT_EQ(screen ? screen->AsString() : "(none)", c.screen ? c.screen : "(none)") << c.label;
        // The names come after the four fixed parameters, popup first.
        if (popUp) {
            EXPECT_EQ(params.KeyAt(4), "pop_up_name") << c.label;
        }
        if (screen) {
            // The last place holds in both cases: index 4 without a popup, index 5 after one.
            EXPECT_EQ(params.KeyAt(params.Size() - 1), "screen_name") << c.label;
        }
        scene.Destroy(canvas);
        scene.FlushDestroyed();
    }
}

}  // namespace
}  // namespace QNCore::Stats
