/*
 * Runs the handler from call to queued request, with files and preferences in a temporary
 * directory. Events go in through the public methods, and a flush, a full batch or a new player
 * puts a request on the recording server, where Sent finds it. Nothing answers by itself: a test
 * plays the server by calling a request's finished or error callback. Settings updates are raised
 * by hand as well, so each test fixes the order of events, answers and updates.
 */
#include "analytics/AnalyticsHandler.h"

#include "analytics/ServerAnalytics.h"
#include "core/json/JsonSerializer.h"
#include "platform/analyticssdk/GameAnalyticsStandIn.h"
#include "platform/analyticssdk/InstallAttributionStandIn.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "settings/FrameworkSettings.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsEvents.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace QNAnalytics {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;

// A handler over a temporary data directory, a recording server and a settings document the test
// writes.
class AnalyticsHandlerTest : public ::testing::Test {
protected:
    // Both directories given to Files are the same one, so everything a test stores lies under
    // m_dir and no test sees another's pages.
    AnalyticsHandlerTest() : m_files(m_dir.Path(), m_dir.Path()), m_preferences(m_dir.Path() / "prefs.db") {}
    // The settings events are static and would carry subscriptions into the next test. This runs
    // while m_handler still exists, since the fixture's members are destroyed later.
    void TearDown() override { QNSettings::GameSettingsEvents::ClearAll(); }

    // The settings callback reads m_settings when it is called, not when it is made, so a test can
    // swap the document under a running handler. The session clock stands at 42 so that records
    // can be compared exactly.
    AnalyticsHandler::Services Services() {
        AnalyticsHandler::Services services;
        services.pelto.storage = {&m_preferences, &m_files, &m_server};
        services.pelto.sessionSeconds = [] { return int64_t{42}; };
        services.settings = [this] { return m_settings; };
        return services;
    }
    // Each call replaces the handler before it, and the reference from an earlier call is then
    // dead. Without a userId the handler starts with no player.
    AnalyticsHandler& Handler(std::optional<std::string> userId = std::nullopt) {
        m_handler = std::make_unique<AnalyticsHandler>(Services());
        m_handler->Initialize(userId);
        return *m_handler;
    }
    // The analytics requests queued so far.
    std::vector<QNServer::RecordingServer::QueuedRequest*> Sent() {
        // The result points into the server's own list. Tests call this again after each step that
        // may queue something, instead of keeping an old result.
        std::vector<QNServer::RecordingServer::QueuedRequest*> sent;
        for (auto& queued : m_server.Requests())
            if (queued.request && queued.request->endpoint == ServerAnalytics::ENDPOINT)
                sent.push_back(&queued);
        return sent;
    }
    // Expects a request that came from Sent, with a list under EVENTS; neither lookup is checked.
    static const JsonList& Events(const QNServer::RecordingServer::QueuedRequest* queued) {
        return *queued->request->requestData.args.Find(ServerAnalytics::EVENTS)->GetList();
    }
    static std::vector<std::string> Names(const JsonList& events) {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event["event_type"].AsString());
        return names;
    }
    // Each tuple is the whitelist flag, the provider names and the event names, in the order the
    // lists are to be applied. A new document is built on each call, and the handler takes no
    // notice until it next reads its settings. Sampling({}) gives a document with an empty set of
    // lists, which is not the same as the null m_settings a test starts with.
    void Sampling(std::vector<std::tuple<bool, std::vector<std::string>, std::vector<std::string>>> lists,
                  std::vector<std::string> mandatory = {}) {
        auto settings = std::make_shared<QNSettings::GameSettings>();
        settings->analitycsSamplingSettings = std::make_shared<QNSettings::AnalyticsSamplingSettings>();
        settings->analitycsSamplingSettings->peltoMandatoryEvents = mandatory;
        auto& out = settings->analitycsSamplingSettings->samplingLists.emplace();
        for (auto& [white, providers, events] : lists) {
            auto list = std::make_shared<QNSettings::AnalyticsSamplingSettings::List>();
            list->isWhiteList = white;
            list->providers = providers;
            list->events = events;
            out.push_back(list);
        }
        m_settings = settings;
    }

    // The order of these members matters. The directory comes first because the files and
    // preferences open inside it, and the handler comes last so that it is destroyed before the
    // storage and server it points to.
    skid::testing::TempDir m_dir;
    skid::Files m_files;
    skid::PreferenceStore m_preferences;
    QNServer::RecordingServer m_server;
    std::shared_ptr<const QNSettings::GameSettings> m_settings;
    std::unique_ptr<AnalyticsHandler> m_handler;
};

// Replacement is one for one and runs are not merged: two spaces give two underscores. Kind and
// encoded text are both compared, so a value that changed type on the way would show.
TEST(AnalyticsFilter, StringsLoseSlashesHyphensAndSpacesOtherValuesPassUnchanged) {
    const struct {
        JsonValue in;
        JsonValue want;
    } cases[] = {
        {"a b/c-d", "a_b_c_d"},    {"  ", "__"}, {"plain", "plain"}, {7, 7}, {2.5, 2.5}, {true, true},
        {JsonValue(), JsonValue()}};
    for (const auto& c : cases) {
        const JsonValue got = AnalyticsHandler::Filter(c.in);
        EXPECT_EQ(got.GetKind(), c.want.GetKind());
        EXPECT_EQ(QNCore::JsonSerializer::JsonEncode(got), QNCore::JsonSerializer::JsonEncode(c.want));
    }
}

TEST_F(AnalyticsHandlerTest, RecordsCarryTheirKeysInOrderWithFilteredValuesAndNonFiniteNumbersAsNull) {
    // Four parameters go in and three come out. "upgrade_id" is given twice, and "last-one"
    // replaces the first value and is filtered to "last_one". Infinity has no form in JSON and
    // becomes null, but its key stays. The record's own five keys are checked by position, because
    // their order is part of what is tested.
    AnalyticsHandler& handler = Handler("player-1");
    handler.SendEvent("upgrade_pressed",
                      {AnalyticsHandler::Param("upgrade_id", "Upgrade Speed/2"),
                       AnalyticsHandler::Param("upgrade_cost", int64_t{1500}),
                       AnalyticsHandler::Param("ratio", std::numeric_limits<double>::infinity()),
                       AnalyticsHandler::Param("upgrade_id", "last-one")});
    handler.FlushSession();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const JsonValue& record = Events(sent[0]).at(0);
    const JsonTable& table = *record.GetTable();
    ASSERT_EQ(table.Size(), 5u);
    const char* keys[] = {"cumulative_session_time", "event_type", "parameters", "device_time_ms", "order"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(table.KeyAt(i), keys[i]);
    EXPECT_EQ(record["cumulative_session_time"].AsInt64(), 42);
    EXPECT_EQ(record["order"].AsInt(), 0);
    EXPECT_EQ(record["parameters"]["upgrade_id"].AsString(), "last_one")
        << "a repeated name keeps its last value";
    EXPECT_EQ(record["parameters"]["upgrade_cost"].AsInt64(), 1500);
    EXPECT_TRUE(record["parameters"]["ratio"].IsNull());
    EXPECT_FALSE(sent[0]->request->requestData.args.Contains(ServerAnalytics::FORCE_RECORD_ANALYTICS));
}

TEST_F(AnalyticsHandlerTest, TheThirtiethEventSendsThirtyAndTheThirtyFirstOpensABatch) {
    // Events e0 to e28 make 29 and send nothing; e29 is the thirtieth and sends the batch without
    // a flush. e30 then waits alone in the cache until FlushSession. Its order is 30, so numbering
    // runs on across batches and does not restart with each request.
    AnalyticsHandler& handler = Handler("player-1");
    for (int i = 0; i < 29; ++i) handler.SendEvent("e" + std::to_string(i));
    EXPECT_TRUE(Sent().empty());
    handler.SendEvent("e29");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Events(Sent()[0]).size(), 30u);
    handler.SendEvent("e30");
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_EQ(handler.GetPeltoProvider()->GetCachedCount(), 1u);
    handler.FlushSession();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Names(Events(Sent()[1])), std::vector<std::string>{"e30"});
    EXPECT_EQ(Events(Sent()[1]).at(0)["order"].AsInt(), 30);
}

TEST_F(AnalyticsHandlerTest, EventsBeforeThePlayerGoOutAfterItAndTheirPageGoesOnlyWhenTaken) {
    // Follows one page through its life. It is written to a file while there is no player, queued
    // once the player is known, kept through a failed transfer, queued again at the next settings
    // update, and deleted only when the server has taken it.
    AnalyticsHandler& handler = Handler();
    handler.SendEvent("before_player");
    handler.FlushSession();
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    EXPECT_TRUE(Sent().empty()) << "no player: the page waits";
    ASSERT_EQ(m_files.ListData(AnalyticLocalStorage::SAVE_FILE).size(), 1u);

    handler.SetPlayerID("player-1");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Names(Events(Sent()[0])), std::vector<std::string>{"before_player"});
    EXPECT_EQ(m_files.ListData(AnalyticLocalStorage::SAVE_FILE).size(), 1u) << "handed over is not taken";
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    EXPECT_EQ(Sent().size(), 1u) << "a page on its way is not queued again";

    // Code 0 without "resources" stands for a request that never got an answer. The page is then
    // free to be queued again, which the next update does.
    Sent()[0]->error(JsonTable{{"code", 0}, {"status", "no connection"}});
    EXPECT_EQ(m_files.ListData(AnalyticLocalStorage::SAVE_FILE).size(), 1u) << "a transport failure keeps it";
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    ASSERT_EQ(Sent().size(), 2u);
    Sent()[1]->finished(nullptr);
    EXPECT_TRUE(m_files.ListData(AnalyticLocalStorage::SAVE_FILE).empty());
    // With no page left on disk, an update sets the stored page number back to 0.
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    EXPECT_EQ(m_preferences.GetInt(AnalyticLocalStorage::PREFS_KEY, -1), 0) << "numbering starts again";
}

TEST_F(AnalyticsHandlerTest, AnErrorAnswerDropsThePage) {
    // Unlike the transport failure in the test before, this error has a code of 400 and a
    // "resources" table, so the server did answer. The page is removed and not kept for another
    // try.
    AnalyticsHandler& handler = Handler("player-1");
    handler.SendEvent("refused");
    handler.FlushSession();
    ASSERT_EQ(Sent().size(), 1u);
    Sent()[0]->error(JsonTable{{"code", 400}, {"status", "bad"}, {"resources", JsonTable{}}});
    EXPECT_TRUE(m_files.ListData(AnalyticLocalStorage::SAVE_FILE).empty());
}

TEST_F(AnalyticsHandlerTest, AnEventOnBothListsIsNotSentAndALaterEntryWinsReappliedOnceAtTheFirstUpdate) {
    // "a" is only on the whitelist and passes. "b" is on both lists and is held back, and "c" is
    // held back because a whitelist exists and does not name it.
    Sampling({{true, {"Pelto"}, {"a", "b"}}, {false, {"Pelto"}, {"b"}}});
    AnalyticsHandler& handler = Handler("player-1");
    for (const char* name : {"a", "b", "c"}) handler.SendEvent(name);
    handler.FlushSession();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Names(Events(Sent()[0])), std::vector<std::string>{"a"});

    // Two whitelists now name the same provider. They are not joined: the second takes the place
    // of the first, so "c" passes and "a" no longer does.
    Sampling({{true, {"Pelto"}, {"a"}}, {true, {"Pelto", "GA"}, {"c"}}});
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    for (const char* name : {"a", "b", "c"}) handler.SendEvent(name);
    handler.FlushSession();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Names(Events(Sent()[1])), std::vector<std::string>{"c"})
        << "the later whitelist replaced the first";

    // This document has no lists, which would let "a" through if it were applied. The second
    // update does not apply it, so the whitelist with "c" still holds and nothing is sent.
    Sampling({});
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    handler.SendEvent("a");
    handler.FlushSession();
    EXPECT_EQ(Sent().size(), 2u) << "sampling is applied once more at the first update only";
}

TEST_F(AnalyticsHandlerTest, RecordingOffSendsOnlyTheMandatoryEventsAndIsStored) {
    // The mandatory names come from the settings document, so it is in place before the handler is
    // made. Of the two events sent after recording is switched off, only the one named here
    // reaches the server, and the choice is stored as 0.
    Sampling({}, {"session_length"});
    AnalyticsHandler& handler = Handler("player-1");
    handler.SetPlayerRecordPeltoAnalytics(false);
    EXPECT_EQ(m_preferences.GetInt(AnalyticsHandler::PREF_RECORDANALYTICS, -1), 0);
    for (const char* name : {"upgrade_pressed", "session_length"}) handler.SendEvent(name);
    handler.FlushSession();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Names(Events(Sent()[0])), std::vector<std::string>{"session_length"});
}

TEST_F(AnalyticsHandlerTest, SwitchedOffEventsLetProgressionAndSessionCallsThrough) {
    // Both calls made while events are off leave the flush with nothing to send. After switching
    // on again, one event is waiting: a resume leaves it there and a pause sends it.
    AnalyticsHandler& handler = Handler("player-1");
    handler.EnableEvents(false);
    handler.SendEvent("dropped");
    handler.SendAdEvent("ad_reward_displayed");
    handler.FlushSession();
    EXPECT_TRUE(Sent().empty());
    handler.EnableEvents(true);
    handler.SendEvent("kept");
    handler.DoOnApplicationPause(false);
    EXPECT_TRUE(Sent().empty()) << "a resume flushes nothing";
    handler.DoOnApplicationPause(true);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(AnalyticsHandlerTest, ChangingThePlayerTwiceSendsEachPageOnce) {
    // "first" and "second" are gathered under two starts without a player, and both go out once
    // player-2 is set. The two updates that follow find those requests still unanswered and must
    // not queue the pages again.
    AnalyticsHandler& handler = Handler();
    handler.SendEvent("first");
    handler.ChangePlayerID(std::nullopt);
    handler.SendEvent("second");
    handler.ChangePlayerID("player-2");
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    QNSettings::GameSettingsEvents::SendGameSettingsUpdatedEvent();
    std::vector<std::string> names;
    for (auto* queued : Sent())
        for (const auto& name : Names(Events(queued))) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

TEST_F(AnalyticsHandlerTest, TheGameAnalyticsStartsOnceAndTheTrackingFlagReachesProvidersMadeLater) {
    skid::GameAnalyticsStandIn gameAnalytics(&m_files);
    skid::InstallAttributionStandIn installAttribution(&m_files);
    AnalyticsHandler::Services services = Services();
    services.gameAnalytics = &gameAnalytics;
    services.installAttribution = &installAttribution;
    AnalyticsHandler handler(services);
    handler.Initialize(std::nullopt);
    handler.InitialiseGameAnalytics();
    handler.InitialiseGameAnalytics();
    handler.SetTrackingPermission(true);
    handler.ChangePlayerID("player-1");
    auto lines = [&](const char* name) {
        std::vector<std::string> calls;
        std::istringstream in(m_files.ReadData(skid::SdkLog::FileName(name)).value_or(""));
        for (std::string line; std::getline(in, line);)
            calls.push_back(
                QNCore::JsonSerializer::JsonDecode(line).value_or(JsonValue())["call"].AsString());
        return calls;
    };
    // Two calls to InitialiseGameAnalytics leave one line. The attribution log has the tracking
    // flag twice: once from SetTrackingPermission and once when ChangePlayerID makes new
    // providers.
    EXPECT_EQ(lines(skid::GameAnalyticsStandIn::NAME), std::vector<std::string>{"initialise"});
    EXPECT_EQ(lines(skid::InstallAttributionStandIn::NAME),
              (std::vector<std::string>{"initialise", "advertiser_tracking", "advertiser_tracking"}))
        << "the new player's providers hear the flag already handed over";
}

}  // namespace
}  // namespace QNAnalytics
