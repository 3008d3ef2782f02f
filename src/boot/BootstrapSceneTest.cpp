/*
 * Runs the start-up component inside an engine, on a temporary data directory and a fake device,
 * and checks what it switches on, when it refuses to start and what reaches the disk. The fixture
 * adds switched-off objects carrying a probe, then the start-up component, whose work is finished
 * by the time the helper returns. Results are read from a journal the probes write, from the
 * process-wide Umbrella, and from a second store opened on the same preference file. Destroying an
 * engine ends its run and frees the data directory, so tests that launch again keep the earlier
 * engine in a block of its own.
 */
#include "boot/Bootstrap.h"

#include "analytics/AnalyticsHandler.h"

#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/stats/UseStatsManager.h"
#include "core/umbrella/Umbrella.h"
#include "market/MarketManager.h"
#include "platform/engine/Engine.h"
#include "platform/storage/DirectoryLock.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Clock.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/ProjectSaveDataInterface.h"
#include "progression/UpgradeManager.h"
#include "server/PlayerHandler.h"
#include "server/Server.h"
#include "server/ServerObjectFactory.h"
#include "services/audio/AudioManager.h"
#include "services/haptics/HapticsManager.h"
#include "services/localisation/TextManager.h"
#include "settings/GameSettings.h"
#include "support/FakeDevice.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <string>
#include <vector>

namespace QNCore {
namespace {

using Journal = std::vector<std::string>;

// A game component that checks, in its own creation step, that every service is there.
struct ServiceProbe : skid::Component {
    ServiceProbe(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // Runs when the object is switched on, not when the component is added, so the journal shows
    // both that start-up reached this object and what was ready at that moment.
    void OnCreate() override {
        Umbrella& umbrella = Umbrella::Instance();
        // The device reports "pt-BR" and the accessor must answer "pt_BR", which shows that the
        // configured device is in use and its code converted. The casts give null when an accessor
        // hands out some other implementation, so that counts as missing too.
        bool ready = umbrella.Core().GetSaveData() && umbrella.Core().GetUseStats() &&
                     umbrella.Core().DeviceGetLanguageCode() == "pt_BR" &&
                     dynamic_cast<QNAnalytics::AnalyticsHandler*>(&umbrella.Analytics()) &&
                     dynamic_cast<QNHaptics::Haptics::HapticsManager*>(&umbrella.Haptics()) &&
                     dynamic_cast<QNAudio::AudioManager*>(&umbrella.Audio());
        m_journal.push_back(m_name + (ready ? " found every service" : " found a service missing"));
    }
    // Held by reference, so the journal has to be declared before the engine that owns the probe.
    Journal& m_journal;
    std::string m_name;
};

// Shared surroundings of one test: the directory, device and project buckets live in the fixture,
// so they survive engines created and destroyed inside a test body and a second launch finds the
// first one's data.
class BootstrapTest : public ::testing::Test {
protected:
    BootstrapTest() { m_device.languageCode = "pt-BR"; }
    // Umbrella is one instance for the whole process; clearing it keeps one test's registrations
    // from showing up in the next.
    ~BootstrapTest() override { Umbrella::Instance().Clear(); }

    // Builds the first scene as a designer would: game objects off, then the start-up object.
    Bootstrap* Boot(skid::Engine& engine, std::vector<std::string> objects = {}) {
        skid::Scene& scene = engine.GetScene();
        BootstrapConfig config;
        config.dataDirectory = m_dir.Path();
        config.assetsDirectory = SKIDLINE_ASSETS_DIR;
        // The configuration takes plain pointers to fixture members and owns neither the device
        // nor the project interface.
        config.device = &m_device;
        config.saveDataInterface = &m_project;
        for (const auto& name : objects) {
            skid::GameObject* object = scene.CreateGameObject(name);
            // Must come before the probe is added: on an active object the creation step would run
            // at once, before any service exists.
            object->SetActive(false);
            object->AddComponent<ServiceProbe>(m_journal, name);
            // The position in this list, not the order of creation in the scene, is what start-up
            // follows when it switches objects on.
            config.sceneExecutionOrder.push_back(object);
        }
        skid::GameObject* boot = scene.CreateGameObject("Bootstrap");
        // The boot object is active, so adding the component runs start-up right here, and callers
        // can check its outcome without ticking the engine.
        return boot->AddComponent<Bootstrap>(std::move(config));
    }

    // What a later run (another process) would read from the disk now.
    std::string OnDisk(const std::string& key) {
        // A separate store on the same file sees only what has been flushed, not values the
        // running game still holds in memory. A key that was never written reads as an empty
        // string.
        skid::PreferenceStore reader(m_dir.Path() / Bootstrap::PREFERENCES_FILE);
        return reader.GetString(key);
    }

    Journal m_journal;  // outlives the engines
    skid::testing::TempDir m_dir;
    skid::FakeDevice m_device;
    QNGameplay::ProjectSaveDataInterface m_project;
};

TEST_F(BootstrapTest, SceneObjectsSwitchOnInOrderWithEveryServiceInPlace) {
    skid::Engine engine;
    Bootstrap* bootstrap = Boot(engine, {"GameManager", "TrackManager"});
    EXPECT_EQ(m_journal, (Journal{"GameManager found every service", "TrackManager found every service"}));
    EXPECT_EQ(Bootstrap::Instance(), bootstrap);
    EXPECT_TRUE(engine.GetScene().IsKeptAcrossLoads(&bootstrap->GetGameObject()));
    EXPECT_NE(engine.GetScene().Find(Bootstrap::DEVICE_SETTINGS_OBJECT), nullptr);
    EXPECT_NE(engine.GetScene().Find("AppDelegateLoudspeaker"), nullptr);
}

TEST_F(BootstrapTest, ASecondStartUpComponentDestroysItselfAndChangesNothing) {
    skid::Engine engine;
    Bootstrap* first = Boot(engine, {"GameManager"});
    Bootstrap* second = Boot(engine, {"Other"});
    // Destruction is only requested at this point; the object still exists until the engine ticks,
    // so the pointer may be read here.
    EXPECT_TRUE(second->IsDestroyRequested());
    EXPECT_EQ(Bootstrap::Instance(), first);
    EXPECT_EQ(m_journal.size(), 1u) << "the second one switched nothing on";
    // Lets the requested destruction take place. The check after it proves that tearing down the
    // duplicate leaves the first one's services registered.
    engine.Tick(0.02);
    EXPECT_EQ(Umbrella::Instance().Core().GetSaveData(), first->GetSaveDataManager());
}

// A session whose progress would be thrown away does not start: start-up names the reason and
// switches no game object on.
TEST_F(BootstrapTest, AStoreThatCannotKeepProgressStopsStartUp) {
    // Claims a key that the framework's own buckets already hold, so registering the buckets meets
    // the same key twice.
    struct Clash : SaveData::SaveDataManager::IDelegate {
        void CreateProjectBuckets(std::vector<std::unique_ptr<SaveData::BucketBase>>& buckets) override {
            buckets.push_back(std::make_unique<SaveData::KeyListBucket>(
                "BUCKET_MINE", std::vector<std::string>{"stats_boot_count"}));
        }
    } clash;
    // Each case starts from a working configuration, spoils one thing in it or in the directory,
    // and names a fragment the reported reason must contain.
    const struct {
        const char* name;
        std::function<void(BootstrapConfig&, const std::filesystem::path& dir)> spoil;
        const char* reason;
    } cases[] = {
        {"no data directory", [](BootstrapConfig& c, const auto&) { c.dataDirectory.clear(); },
         "no data directory"},
        {"directory under a file",
         [](BootstrapConfig& c, const auto& dir) {
             // A regular file stands where a parent directory is needed, so the data directory
             // below it cannot be created.
             std::ofstream(dir / "file") << "x";
             c.dataDirectory = dir / "file" / "data";
         },
         "cannot be used"},
        {"store file is a directory",
         [](BootstrapConfig&, const auto& dir) {
             // The database path is taken by a directory, which SQLite cannot open as a file.
             std::filesystem::create_directory(dir / Bootstrap::PREFERENCES_FILE);
         },
         "cannot be opened"},
        {"key owned twice", [&](BootstrapConfig& c, const auto&) { c.saveDataInterface = &clash; },
         "registered twice"},
        // As a full disk or another program holding the file would: every write is refused.
        {"store refusing writes",
         [](BootstrapConfig&, const auto& dir) {
             const std::filesystem::path file = dir / Bootstrap::PREFERENCES_FILE;
             {
                 // The store is used once and closed first, because the trigger below can only be
                 // created on a table that already exists.
                 skid::PreferenceStore store(file);
                 store.SetInt("earlier", 1);
                 // A fatal assertion inside a lambda leaves only the lambda; the surrounding test
                 // would carry on with this case.
                 ASSERT_TRUE(store.Flush());
             }
             sqlite3* other = nullptr;
             ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
             // A trigger is part of the database's schema, so it stays in the file after this
             // connection closes: the store then opens normally, but its inserts into the table
             // are aborted.
             EXPECT_EQ(sqlite3_exec(other,
                                    "CREATE TRIGGER refuse BEFORE INSERT ON entries BEGIN SELECT "
                                    "RAISE(ABORT, 'refused'); END",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(other);
         },
         "cannot be written"},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case, so a blocking file or trigger from one cannot cause the
        // failure expected of the next.
        skid::testing::TempDir dir;
        Journal journal;
        {
            skid::Engine engine;
            BootstrapConfig config;
            config.dataDirectory = dir.Path();
            config.assetsDirectory = SKIDLINE_ASSETS_DIR;
            config.device = &m_device;
            config.saveDataInterface = &m_project;
            // Runs after the defaults are set, so it can override them, and before the
            // configuration is moved into the component.
            c.spoil(config, dir.Path());
            skid::GameObject* game = engine.GetScene().CreateGameObject("GameManager");
            game->SetActive(false);
            game->AddComponent<ServiceProbe>(journal, "GameManager");
            config.sceneExecutionOrder.push_back(game);
            auto* bootstrap =
                engine.GetScene().CreateGameObject("Bootstrap")->AddComponent<Bootstrap>(std::move(config));
            EXPECT_THAT(bootstrap->GetStartFailure(), ::testing::HasSubstr(c.reason)) << c.name;
            EXPECT_TRUE(journal.empty()) << c.name << ": no game object may run";
        }
    }
    // With an empty data directory, joining the file name gives just "preferences.db", a relative
    // path; start-up has to refuse before it opens that.
    EXPECT_FALSE(std::filesystem::exists(Bootstrap::PREFERENCES_FILE))
        << "nothing lands in the current directory";
}

// Two games on one directory would overwrite each other's buckets at every flush: while another
// game holds the directory, start-up refuses and names it.
TEST_F(BootstrapTest, ADataDirectoryInUseByAnotherGameIsRefused) {
    std::string problem;
    // Holds the lock for as long as the returned object lives, standing in for a second game
    // although it is in the same process.
    auto otherGame = skid::DirectoryLock::Acquire(m_dir.Path(), problem);
    ASSERT_TRUE(otherGame) << problem;
    {
        skid::Engine engine;
        const std::string failure = Boot(engine, {"GameManager"})->GetStartFailure();
        EXPECT_THAT(failure, ::testing::HasSubstr(m_dir.Path().string()));
        EXPECT_THAT(failure, ::testing::HasSubstr("another game is using it"));
        EXPECT_TRUE(m_journal.empty());
    }
    // Gives up the lock; the next launch uses the same directory and must now succeed.
    otherGame.reset();
    skid::Engine engine;
    EXPECT_EQ(Boot(engine)->GetStartFailure(), "") << "free again once the other game is gone";
}

TEST_F(BootstrapTest, AWideDataDirectoryIsNarrowedToItsOwnerAtStart) {
    // Owner, group and others can all read and enter the directory at first; start-up must leave
    // access to the owner alone, 0700.
    std::filesystem::permissions(m_dir.Path(), std::filesystem::perms(0755));
    skid::Engine engine;
    ASSERT_EQ(Boot(engine)->GetStartFailure(), "");
    EXPECT_EQ(std::filesystem::status(m_dir.Path()).permissions(), std::filesystem::perms(0700));
}

// The random texts draw from their own seed, fresh at every launch: seed 0 every time gave every
// player the same "random" line at the same moment.
TEST_F(BootstrapTest, TheRandomTextsAreSeededFreshAtEveryLaunch) {
    uint64_t seeds[2] = {};
    // The inner block destroys the engine before the next launch, since a second game on the same
    // directory would be refused while the first still held it.
    for (uint64_t& seed : seeds) {
        {
            skid::Engine engine;
            seed = Boot(engine)->GetTextManager()->GetRandomSeed();
        }
    }
    EXPECT_NE(seeds[0], 0u);
    EXPECT_NE(seeds[0], seeds[1]);
}

TEST_F(BootstrapTest, PausingSavesAfterTheServicesAndResumingDoesNot) {
    skid::Engine engine;
    skid::ManualWallClock clock(1'000'000);
    // Set before start-up, so that the session's starting time already comes from the manual
    // clock.
    engine.SetWallClock(&clock);
    Boot(engine);
    Journal order;
    // Looks at the disk at the moment the handler is called, which places the save relative to the
    // two handler groups.
    auto high = Events::CoreEvents::highPriorityOnApplicationPause.Subscribe([&](bool paused) {
        order.push_back(std::string(paused ? "pause" : "resume") +
                        " high, saved: " + (OnDisk("BUCKET_GAMEPLAY").empty() ? "no" : "yes"));
    });
    auto low = Events::CoreEvents::lowPriorityOnApplicationPause.Subscribe([&](bool paused) {
        order.push_back(std::string(paused ? "pause" : "resume") +
                        " low, saved: " + (OnDisk("BUCKET_GAMEPLAY").empty() ? "no" : "yes"));
    });

    Tessam::SetInt("track_index", 2);
    clock.Advance(10'000);
    engine.SetPaused(true);
    // The save falls between the two groups: what a high-priority handler changes is still
    // included, while a low-priority handler already finds the data on disk.
    EXPECT_EQ(order, (Journal{"pause high, saved: no", "pause low, saved: yes"}));
    EXPECT_NE(OnDisk("BUCKET_USE_STATS"), "") << "the use statistics are written with it";

    // Changed only after the pause has saved, so the file keeps 2 unless resuming writes as well.
    Tessam::SetInt("track_index", 3);
    engine.SetPaused(false);
    // The manual clock does not move between pause and resume, and the player is still in the
    // first session.
    EXPECT_EQ(Umbrella::Instance().Core().GetUseStats()->GetNumberOfSessions(), 1);
    skid::PreferenceStore reader(m_dir.Path() / Bootstrap::PREFERENCES_FILE);
    // A second manager with the same project buckets decodes the file as a later launch would,
    // independent of the values in the running game.
    SaveData::SaveDataManager later(reader);
    ASSERT_TRUE(later.Initialise(&m_project));
    EXPECT_EQ(later.GetInt("track_index", {}, 0), 2) << "resuming saves nothing";
}

TEST_F(BootstrapTest, QuittingWithoutAPauseKeepsWhatAPauseWould) {
    {
        skid::Engine engine;
        skid::ManualWallClock clock(5'000'000);
        engine.SetWallClock(&clock);
        Journal order;
        auto high =
            Events::CoreEvents::highPriorityOnApplicationQuit.Subscribe([&] { order.push_back("high"); });
        auto low =
            Events::CoreEvents::lowPriorityOnApplicationQuit.Subscribe([&] { order.push_back("low"); });
        Boot(engine);
        Tessam::SetInt("track_index", 4);
        clock.Advance(30'000);
        engine.Quit();
        EXPECT_EQ(order, (Journal{"high", "low"}));
    }
    // Checked after the engine is gone but before the fixture clears Umbrella, so it is the end of
    // the run itself that removed the registration.
    EXPECT_EQ(Umbrella::Instance().Core().GetSaveData(), nullptr) << "nothing points at the services now";

    skid::Engine engine;
    Bootstrap* bootstrap = Boot(engine);
    EXPECT_EQ(Tessam::GetInt("track_index", 0), 4);
    Stats::UseStatsManager* stats = bootstrap->GetUseStatsManager();
    // The first launch stored a count of 1, and this one read it back and added its own.
    EXPECT_EQ(stats->GetNumberOfBoots(), 2);
    // The first run lasted from 5'000'000 to 5'030'000 on its clock, so quitting recorded 30'000
    // milliseconds.
    EXPECT_EQ(Tessam::GetLong("accumulative_session_time", 0), 30'000);
}

TEST_F(BootstrapTest, LocalNotificationsAreScheduledOnPauseAndCancelledOnResume) {
    skid::Engine engine;
    Bootstrap* bootstrap = Boot(engine);
    LocalPushNotification* notifications = bootstrap->GetLocalPushNotification();
    // The shipped settings' list, localised (the fake device speaks Portuguese).
    engine.SetPaused(true);
    ASSERT_EQ(notifications->Pending().size(), 1u);
    EXPECT_EQ(notifications->Pending()[0].title, Tessam::GetLocalisedText("Notifications.ComeBack.Title"));
    EXPECT_FALSE(notifications->Pending()[0].title.empty());
    // A missing text would give the same placeholder on both sides of the comparison above, so the
    // title is also checked against the placeholder itself.
    EXPECT_NE(notifications->Pending()[0].title, "-KEY NOT FOUND-");
    engine.SetPaused(false);
    EXPECT_TRUE(notifications->Pending().empty());

    // Replaces the list taken from the settings; the provider is asked at the next pause.
    notifications->SetPlanProvider([] {
        return std::vector<LocalPushNotification::Notification>{
            {3'600'500, "Your garage", "Coins are waiting", "k"}};
    });
    engine.SetPaused(true);
    ASSERT_EQ(notifications->Pending().size(), 1u);
    // The plan asks for 3'600'500 milliseconds, and the odd 500 are dropped.
    EXPECT_EQ(notifications->Pending()[0].inMilliseconds, 3'600'000) << "whole seconds";
    engine.SetPaused(false);
    EXPECT_TRUE(notifications->Pending().empty());
}

// The offline-earnings stamp is written as the app goes away, before the pause's save, so a game
// killed in the background still pays for the time away at its next start.
TEST_F(BootstrapTest, APauseSavesTheOfflineStampWrittenOnTheWayOut) {
    skid::Engine engine;
    skid::ManualWallClock clock(1766000000000);
    engine.SetWallClock(&clock);
    Boot(engine);
    const auto settings = Tessam::GetGameSettings();
    // The settings come from the shipped assets; without them the pointers used below would be
    // null, so the test stops here.
    ASSERT_TRUE(settings && settings->upgrades);
    const QNSettings::UpgradeSettings* offline = settings->upgrades->offlineSettings.get();
    auto* upgrades = QNGameplay::UpgradeManager::Instance();
    // The upgrade is registered before the earnings clock is pointed at it by the same key, and
    // both are configured before the clock starts.
    upgrades->Register("Upgrade.OfflineEarnings", offline, 0);
    auto* earnings = QNGameplay::OfflineEarningsClock::Instance();
    earnings->Configure("Upgrade.OfflineEarnings", offline, nullptr);
    upgrades->Configure(true);
    earnings->Start();
    clock.Advance(5000);
    engine.SetPaused(true);

    skid::PreferenceStore reader(m_dir.Path() / Bootstrap::PREFERENCES_FILE);
    SaveData::SaveDataManager onDisk(reader);
    ASSERT_TRUE(onDisk.Initialise(&m_project));
    // The clock stood at 1766000000000 milliseconds and moved on by 5000, so the stamp in seconds
    // is 1766000005. The default of -1 tells a missing stamp from a wrong one.
    EXPECT_EQ(onDisk.GetInt(QNGameplay::OfflineEarningsClock::WHILE_AWAY_TIME_STAMP_KEY, {}, -1), 1766000005);
}

}  // namespace
}  // namespace QNCore

namespace QNCore {
namespace {

TEST_F(BootstrapTest, TheServerStepRegistersEveryRecordTypeInOrderAndStartsThePlayer) {
    skid::Engine engine;
    Bootstrap* bootstrap = Boot(engine);
    const std::vector<std::string> order = {"player",
                                            "game",
                                            "product",
                                            "bank",
                                            "currency",
                                            "product_category",
                                            "inventory_item",
                                            "base_inventory",
                                            "inventory_group",
                                            "inventory_item_category",
                                            "purchase_rule",
                                            "item_rarity",
                                            "mutation_history_data",
                                            "gdpr_consent_record"};
    const auto names = QNServer::ServerObjectFactory::Instance().GetTypeNames();
    // Guards the next line, which would step past the end of the list if fewer names were
    // registered. Further types may follow; only the leading ones are compared.
    ASSERT_GE(names.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + order.size()), order);
    ASSERT_NE(bootstrap->GetClientABTestSystem(), nullptr);
    ASSERT_NE(bootstrap->GetPlayerHandler(), nullptr);
    // Without a back-end the creation fails at once and the game plays on without a player.
    for (int i = 0; i < 60; ++i) engine.Tick(1.0 / 60.0);
    // The loop above covers one second of game time, enough for the failed creation to have been
    // handled.
    EXPECT_EQ(bootstrap->GetPlayerHandler()->GetPlayer(), nullptr);
    EXPECT_FALSE(bootstrap->GetServer()->GetHasAuthPlayer());
}

TEST_F(BootstrapTest, TheMarketStepLoadsTheLedgerALastRunLeftAndLinksTheAnalytics) {
    {
        // A deposit the last run recorded and never got confirmed.
        skid::PreferenceStore store(m_dir.Path() / Bootstrap::PREFERENCES_FILE);
        // The index names the next free record: the leftover below is number 1, so the next
        // transaction is stored as number 2.
        store.SetInt(QNMarket::MutationHistoryManager::MUTATION_INDEX, 2);
        store.SetString("transhist_transaction_1",
                        R"({"mutationIndex":1, "amount":30, "type":"transaction", "description":"race", )"
                        R"("objectType":0, "objectKey":"coin"})");
        // Flushed and then closed with the block, so that start-up finds the record on disk as it
        // would after an earlier run.
        ASSERT_TRUE(store.Flush());
    }
    skid::Engine engine;
    Bootstrap* bootstrap = Boot(engine);
    QNMarket::MarketManager* market = bootstrap->GetMarketManager();
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(&Umbrella::Instance().Market(), market);
    EXPECT_EQ(market->GetAnalyticsHandler(), bootstrap->GetAnalytics());
    // No balance was stored anywhere; the 30 comes from the leftover record alone.
    EXPECT_EQ(Umbrella::Instance().Market().GetBalanceForCurrency("coin"), 30);
    // Spending is allowed against that unconfirmed deposit: 30 less 10 leaves 20.
    EXPECT_TRUE(Umbrella::Instance().Market().DoCurrencyTransaction("coin", -10, "test"));
    EXPECT_EQ(Umbrella::Instance().Market().GetBalanceForCurrency("coin"), 20);
    // Written through before the call returned, with no save point in between.
    EXPECT_FALSE(OnDisk("transhist_transaction_2").empty());
}

}  // namespace
}  // namespace QNCore
