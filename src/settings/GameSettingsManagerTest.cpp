/*
 * Drives the manager through a fixture that replaces the server client and controls the wall clock
 * and the frames, so the tests decide when time passes and how a request ends. A test reads the
 * settings, takes the last recorded request and calls its finished, error or cache callback, then
 * checks the crate coins, the request count or the update count. The local copy carries 10 coins
 * and the server's answers 25, which tells which document is in use. Frames must be run for the
 * manager's routines to go on.
 */
#include "settings/GameSettingsManager.h"

#include "core/json/JsonSerializer.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/time/Clock.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerEvents.h"
#include "settings/BuiltInGameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "settings/GameSettingsInterface.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace QNSettings {
namespace {

using Manager = GameSettingsManager;
using QNServer::RecordingServer;

// Far more than ten minutes past 0, so a manager whose last fetch time is still 0 finds its first
// fetch due.
constexpr int64_t START_MS = 1'766'000'000'000;
constexpr uint64_t SEED = 7;

// A read of the settings as a game component makes it, on the engine's manual clocks, with the
// server client replaced by one that records every request and answers as the test says.
class GameSettingsManagerTest : public ::testing::Test {
protected:
    GameSettingsManagerTest()
        : m_clock(START_MS),
          m_local(R"({"gameID": "zelvoro", "updated_on": 1, "gameplaySettings": {"crateCoins": 10}})",
                  "test"),
          m_cache(m_factory, m_serverTime) {
        m_engine.SetWallClock(&m_clock);
        m_factory.RegisterType<GameSettings>(GameSettings::OBJECT_TYPE_NAME);
        QNCore::Umbrella::Instance().InitialiseServerUmbrella(&m_server);
        m_onUpdated = GameSettingsEvents::GameSettingsUpdated.Subscribe([this] { ++m_updates; });
    }
    // The umbrella is a shared instance that was given the address of m_server, so it is cleared
    // here, before the members are destroyed.
    ~GameSettingsManagerTest() override { QNCore::Umbrella::Instance().Clear(); }

    std::unique_ptr<Manager> Start(uint64_t seed = SEED) {
        auto manager = std::make_unique<Manager>(m_engine.Coroutines(), seed);
        manager->Initialise(&m_local);
        return manager;
    }

    // The server's answer holding a settings document with the given update time.
    std::shared_ptr<QNServer::ResponseObjectHandler> Answer(int64_t updatedOn, bool asHelper = true) {
        QNCore::JsonTable document{{"object_type", "game"},
                                   {"object_id", "settings"},
                                   {"gameID", "zelvoro"},
                                   {"updated_on", updatedOn},
                                   {"gameplaySettings", QNCore::JsonTable{{"crateCoins", 25}}}};
        QNCore::JsonTable resources;
        // On success the manager looks among the helper objects first and then the hits, but for a
        // stale cached answer only among the hits.
        if (asHelper) {
            resources.Set("helper_objects", QNCore::JsonTable{{"settings", std::move(document)}});
        } else {
            resources.Set("hits", QNCore::JsonTable{{"settings", std::move(document)}});
        }
        return std::make_shared<QNServer::ResponseObjectHandler>(QNCore::JsonValue(std::move(resources)),
                                                                 m_cache);
    }

    size_t Requests() { return m_server.Requests().size(); }
    // This is a full read: it may itself start a fetch when one is due.
    int CrateCoins(Manager& manager) { return manager.GetGameSettings()->gameplaySettings->crateCoins; }

    skid::Engine m_engine;
    skid::ManualWallClock m_clock;
    RecordingServer m_server;
    GameSettingsInterface m_local;
    QNServer::ServerObjectFactory m_factory;
    QNServer::ServerTime m_serverTime;
    QNServer::ServerCache m_cache;
    skid::Connection m_onUpdated;
    int m_updates = 0;
};

TEST_F(GameSettingsManagerTest, TheFirstReadGivesTheLocalCopyAndFetchesOnceWithoutCache) {
    skid::LogCapture log;
    auto manager = Start();
    EXPECT_TRUE(log.Contains("game settings: using the local copy test"));
    // This first read is what sends the request checked below.
    EXPECT_EQ(CrateCoins(*manager), 10);
    ASSERT_EQ(Requests(), 1u);
    const auto& queued = m_server.Last();
    EXPECT_EQ(queued.cacheTimeout, 0);
    EXPECT_LT(queued.responseTimeout, 0.0f);
    EXPECT_FALSE(queued.groupId.empty());
    EXPECT_EQ(queued.request->method, "GET");
    EXPECT_EQ(queued.request->endpoint, "games-settings");
    EXPECT_TRUE(queued.request->uriObject.empty() && queued.request->action.empty());
    EXPECT_TRUE(queued.request->cacheToDisk);
    EXPECT_EQ(queued.request->cacheObjectIDs, std::vector<std::string>{"settings"});
    EXPECT_EQ(queued.request->requestData.args, (QNCore::JsonTable{{"limit", 1000}, {"sort_by", "new"}}));

    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);  // one outstanding fetch at a time
}

// Without its local copy the game must still play: the built-in document is the shipped one, so the
// speed upgrade (0 in an empty document: a car that never moves) and every other value are the
// designers'.
TEST_F(GameSettingsManagerTest, WithoutALocalCopyTheShippedValuesAreBuiltIn) {
    skid::LogCapture log;
    // Text that does not parse leaves the delegate without a document, which sends Initialise to
    // the built-in one.
    GameSettingsInterface broken("not json", "broken.json");
    Manager manager(m_engine.Coroutines(), SEED);
    manager.Initialise(&broken);
    // The fetch this read starts is never answered, so the built-in document stays in place.
    const auto settings = manager.GetGameSettings();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->upgrades && settings->upgrades->speedSettings &&
                settings->upgrades->speedSettings->value);
    EXPECT_GT(settings->upgrades->speedSettings->value->initialValue, 0.0f) << "the car moves";
    EXPECT_NE(settings->gameplaySettings, nullptr);
    EXPECT_TRUE(
        log.Contains("game settings: no local copy; using the built-in document (the shipped values)"));

    std::ifstream shipped(std::string(SKIDLINE_ASSETS_DIR) + "/" +
                          GameSettingsInterface::LOCAL_SETTINGS_ASSET);
    const std::string shippedText((std::istreambuf_iterator<char>(shipped)),
                                  std::istreambuf_iterator<char>());
    // Fails when the asset on disk differs from the text built into the program, so a change to
    // the asset needs a rebuild.
    EXPECT_EQ(BuiltInGameSettingsText(), shippedText) << "built from the shipped document";
}

TEST_F(GameSettingsManagerTest, ASuccessAppliesTheDocumentAndTheNextFetchWaitsMoreThanTenMinutes) {
    auto manager = Start();
    // A reader that holds the document while an answer replaces it keeps reading the old one.
    const auto held = manager->GetGameSettings();
    const int heldCrateCoins = held->gameplaySettings->crateCoins;
    m_server.Last().finished(Answer(100));
    EXPECT_EQ(CrateCoins(*manager), 25);
    // The answer swaps the manager's pointer and leaves the old object to those who hold it.
    EXPECT_NE(manager->GetGameSettings(), held);
    EXPECT_EQ(held->gameplaySettings->crateCoins, heldCrateCoins) << "still alive and unchanged";
    EXPECT_TRUE(manager->HasSettings());
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(m_server.CacheWrites(), 1);

    m_clock.Advance(Manager::GAME_SETTINGS_REQUEST_DELAY);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);  // exactly ten minutes is not more than ten
    m_clock.Advance(1);
    manager->GetGameSettings();
    ASSERT_EQ(Requests(), 2u);
    // A document has been taken by now, so the request accepts a cached answer up to nine minutes
    // old.
    EXPECT_EQ(m_server.Last().cacheTimeout, Manager::GAME_SETTINGS_REQUEST_CACHE_TIME);
}

TEST_F(GameSettingsManagerTest, ASuccessWithoutADocumentKeepsTheCurrentOneButCountsAsAFetch) {
    auto manager = Start();
    manager->GetGameSettings();
    // An empty table has neither a helper object nor a hit, so the manager returns before the
    // cache write and the event.
    m_server.Last().finished(std::make_shared<QNServer::ResponseObjectHandler>(QNCore::JsonTable{}, m_cache));
    EXPECT_EQ(CrateCoins(*manager), 10);
    EXPECT_EQ(m_updates, 0);
    EXPECT_EQ(m_server.CacheWrites(), 0);
    m_clock.Advance(60000);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);

    m_clock.Advance(Manager::GAME_SETTINGS_REQUEST_DELAY);
    manager->GetGameSettings();
    m_server.Last().finished(Answer(100, false));  // the hit "settings" serves as well
    EXPECT_EQ(CrateCoins(*manager), 25);
}

// The first read that may fetch after each failure, found by reading once a second of the clock.
int64_t NextFetchAfterFailure(Manager& manager, RecordingServer& server, skid::ManualWallClock& clock) {
    // Needs an outstanding request to fail and leaves a new one outstanding, so calls can follow
    // each other.
    const size_t before = server.Requests().size();
    server.Last().error({});
    const int64_t failedAt = clock.NowMilliseconds();
    // The one-second steps round the wait up: a wait of 7300 ms is reported as 8000.
    while (server.Requests().size() == before) {
        clock.Advance(1000);
        manager.GetGameSettings();
    }
    return clock.NowMilliseconds() - failedAt;
}

TEST_F(GameSettingsManagerTest, FailedFetchesBackOffUpToTenMinutesAndANewPlayerResetsIt) {
    auto manager = Start();
    manager->GetGameSettings();
    m_server.Last().error({});
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);  // a failure does not refetch on the next read
    // Reaches 4999 ms after the failure, 1 ms short of the shortest wait.
    m_clock.Advance(Manager::FIRST_RETRY_DELAY / 2 - 1);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);  // the shortest wait is half the window
    m_clock.Advance(Manager::FIRST_RETRY_DELAY / 2 + 1);
    manager->GetGameSettings();
    ASSERT_EQ(Requests(), 2u);  // the longest is the whole window

    std::vector<int64_t> waits;
    // Failures 2 to 9 have windows of 20, 40, 80, 160 and 320 s and then 600 s three times, as the
    // cap takes over.
    for (int failure = 2; failure <= 9; ++failure)
        waits.push_back(NextFetchAfterFailure(*manager, m_server, m_clock));
    for (size_t i = 0; i < waits.size(); ++i) {
        const int64_t window =
            std::min(Manager::GAME_SETTINGS_REQUEST_DELAY, Manager::FIRST_RETRY_DELAY << (i + 1));
        EXPECT_GE(waits[i], window / 2) << i;
        // The extra 1000 ms is the polling step of NextFetchAfterFailure.
        EXPECT_LE(waits[i], window + 1000) << i;
    }
    EXPECT_GE(waits.back(), Manager::GAME_SETTINGS_REQUEST_DELAY / 2);

    m_server.Last().error({});
    const size_t before = Requests();
    // The manager ignores the player it is given, so null will do.
    QNServer::ServerEvents::SendNewPlayer(nullptr);
    ASSERT_EQ(Requests(), before + 1);  // at once, whatever the back-off
    EXPECT_EQ(m_server.Last().cacheTimeout, 0);
    m_server.Last().error({});
    // Ten seconds cover the first window in full; without the reset the next wait would be at
    // least 300 s.
    m_clock.Advance(Manager::FIRST_RETRY_DELAY);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), before + 2);  // the back-off starts again from its first step
}

TEST_F(GameSettingsManagerTest, TheRetryWaitsFollowTheSeed) {
    // The runs share the clock and the recording server, but each starts a new manager and
    // measures its waits from the failure, so the moved clock does not matter.
    const auto waitsWith = [this](uint64_t seed) {
        auto manager = Start(seed);
        manager->GetGameSettings();
        std::vector<int64_t> waits;
        for (int i = 0; i < 4; ++i) waits.push_back(NextFetchAfterFailure(*manager, m_server, m_clock));
        m_server.Last().finished(Answer(1));
        return waits;
    };
    const auto first = waitsWith(SEED);
    EXPECT_EQ(waitsWith(SEED), first);
    EXPECT_NE(waitsWith(SEED + 1), first);
}

TEST_F(GameSettingsManagerTest, ANewInstallationGetsItsDocumentAfterTheNewPlayer) {
    auto manager = Start();
    manager->GetGameSettings();  // made before the player exists: never answered
    // Even thirty minutes do not help, since m_requestSent blocks reads until an answer or a
    // failure.
    m_clock.Advance(Manager::GAME_SETTINGS_REQUEST_DELAY * 3);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);

    QNServer::ServerEvents::SendNewPlayer(nullptr);
    ASSERT_EQ(Requests(), 2u);
    m_server.Last().finished(Answer(100));
    EXPECT_EQ(CrateCoins(*manager), 25);
    EXPECT_EQ(m_updates, 1);
}

TEST_F(GameSettingsManagerTest, AStaleCachedDocumentIsUsedAndAnnouncedOnTheNextFrame) {
    auto manager = Start();
    manager->GetGameSettings();
    m_server.Last().cache(Answer(100, false));
    EXPECT_EQ(CrateCoins(*manager), 25);
    EXPECT_TRUE(manager->HasSettings());
    EXPECT_EQ(m_updates, 0);  // not inside the read that fetched it
    EXPECT_EQ(m_server.CacheWrites(), 0);
    // The routine that raises the event resumes on this frame, and the next tick shows that it
    // does so once.
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(m_updates, 1);
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(m_updates, 1);

    // The update time is unchanged, so the cache keeps its stored object and the manager sees the
    // pointer it already holds.
    m_server.Last().cache(Answer(100, false));  // the same document again: nothing to announce
    m_engine.Tick(1.0 / 60.0);
    EXPECT_EQ(m_updates, 1);

    m_clock.Advance(Manager::GAME_SETTINGS_REQUEST_DELAY * 2);
    manager->GetGameSettings();
    EXPECT_EQ(Requests(), 1u);  // the network request is still outstanding
    // A network answer raises the event inside the callback, so no tick is needed.
    m_server.Last().finished(Answer(200));
    EXPECT_EQ(m_updates, 2);
}

TEST_F(GameSettingsManagerTest, AnAnswerAfterTheManagerIsGoneIsIgnored) {
    auto manager = Start();
    manager->GetGameSettings();
    // A copy keeps the callbacks usable after the manager, and with it the fetcher, is destroyed.
    auto queued = m_server.Last();
    manager.reset();
    // Both callbacks find m_alive expired and return before touching the delegate, which no longer
    // exists.
    queued.finished(Answer(100));
    queued.error({});
    EXPECT_EQ(m_updates, 0);
}

TEST_F(GameSettingsManagerTest, RepeatGameSettingsReadsOnceTheOutstandingFetchHasEnded) {
    auto manager = Start();
    manager->GetGameSettings();
    manager->InvalidateSettings();
    manager->RepeatGameSettings();
    // The routine polls m_requestSent each frame and sends nothing while it is set.
    m_engine.RunFrames(3);
    EXPECT_EQ(Requests(), 1u);
    // Lets the routine leave its loop on a later frame, but also restarts the ten minutes.
    m_server.Last().finished(std::make_shared<QNServer::ResponseObjectHandler>(QNCore::JsonTable{}, m_cache));
    manager->InvalidateSettings();  // so the routine's read is due
    m_engine.RunFrames(2);
    EXPECT_EQ(Requests(), 2u);
    // The routine has ended after its one read, so more frames send nothing.
    m_engine.RunFrames(2);
    EXPECT_EQ(Requests(), 2u);
}

}  // namespace
}  // namespace QNSettings
