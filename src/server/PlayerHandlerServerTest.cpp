// The player at start-up against the real back-end (a child process on loopback, with its request
// log and operator endpoint): creation, the next start's fetch, and the updates the device sends.
#include "server/PlayerHandler.h"

#include "core/device/DeviceSettingsManager.h"
#include "core/events/AppDelegateLoudspeaker.h"
#include "core/savedata/SaveDataManager.h"
#include "core/services/RecordingServices.h"
#include "core/umbrella/Umbrella.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/web/CurlWebTransport.h"
#include "server/Player.h"
#include "server/ServerEvents.h"
#include "server/VendorID.h"
#include "settings/ClientABTestSystem.h"
#include "support/BackendProcess.h"
#include "support/RecordingAnalytics.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::BackendProcess;
using testing::ServerHarness;

constexpr const char* AD_ID = "6f1c2a4e-0b7d-4c1e-9a55-2d3b8e9f1a77";

// SaveDataManager::Initialise takes a delegate that adds project buckets; these tests need none of
// them.
struct NoProjectBuckets final : QNCore::SaveData::SaveDataManager::IDelegate {
    void CreateProjectBuckets(std::vector<std::unique_ptr<QNCore::SaveData::BucketBase>>&) override {}
};

// One device: a preference store, save data, device settings and the app's notifications that
// survive a restart, and a server client, A/B tests and player handler made anew at each start.
class PlayerHandlerServerTest : public ::testing::Test {
protected:
    // `faults` is the back-end's JSON fault rules, and empty leaves the option at an empty string.
    // The ASSERT here ends only this helper, not the test that called it.
    void StartBackend(std::string faults = {}) {
        BackendProcess::Options options;
        options.faults = std::move(faults);
        m_backend.emplace(options);
        ASSERT_TRUE(m_backend->Start()) << m_backend->StartError();
    }

    // Needs StartBackend first, because the first call builds the base URIs from the back-end's
    // address. That call also makes everything that outlives a restart; later calls skip the block
    // and replace only the per-run objects, so the preferences carry the identity from one start
    // to the next.
    void StartGame() {
        if (!m_harness) {
            Server::Options options;
            options.liveBaseURI = m_backend->Url() + "live/";
            options.testBaseURI = m_backend->Url() + "test/";
            options.decodeThreads = 1;
            m_harness.emplace(m_transport, options);
            m_harness->factory().RegisterType<Player>(Player::OBJECT_TYPE_NAME);
            m_harness->device().region = "GB";
            m_harness->device().languageCode = "en-GB";
            m_harness->device().advertisingId = AD_ID;
            m_saveData.emplace(m_harness->preferences());
            m_saveData->Initialise(&m_buckets);
            skid::Scene& scene = m_harness->engine().GetScene();
            m_deviceSettings = scene.CreateGameObject("DeviceSettingsManager")
                                   ->AddComponent<QNCore::DeviceSettingsManager>(m_harness->device());
            m_appDelegate = scene.CreateGameObject("AppDelegateLoudspeaker")
                                ->AddComponent<QNCore::Events::AppDelegateLoudspeaker>();
            m_newPlayer = ServerEvents::NewPlayer.Subscribe([this](std::shared_ptr<Player> player) {
                m_newPlayers.push_back(player ? player->objectID : "(none)");
            });
            m_countryChanged =
                ServerEvents::ServerRecievedCountryCode.Subscribe([this] { ++m_countryChanges; });
        }
        // The handler goes first because it points at the A/B tests and the server client, both of
        // which are replaced below. On the first start the two resets do nothing.
        m_handler.reset();
        m_clientAB.reset();
        m_harness->Stop();
        // The first group is drawn: every player here is in group A.
        m_clientAB.emplace(*m_saveData, [](float) { return 0.0f; });
        // One test, "speed", with two equally weighted groups. The draw of 0 picks "slow", which
        // the server knows as the letter A.
        m_clientAB->SetAsset(
            QNCore::ClientABTestScriptable{{{true, "speed", {{"slow", 1.0f}, {"fast", 1.0f}}}}});
        // The server client must be started before the handler's Initialise, which at once asks it
        // for an identity and queues a request.
        m_harness->Start().SetClientABTestSystem(&*m_clientAB);
        m_handler.emplace(*m_saveData);
        m_handler->Initialise(m_harness->server(), m_deviceSettings, &*m_clientAB, m_appDelegate);
    }

    bool RunUntil(const std::function<bool()>& done) { return m_harness->FramesUntil(done, m_transport); }
    // Frames until every queued call is answered and a few more, for what the answers set off.
    bool Settle() {
        // One drained queue is not enough, since answers cause more calls: the creation's answer
        // leads to the country and advertising id updates, and their answers reach the handler in
        // turn. The five frames let such calls be queued before the next round checks.
        for (int round = 0; round < 3; ++round) {
            if (!RunUntil(
                    [this] { return m_harness->server().GetQueueSize() == 0 && m_transport.Pending() == 0; }))
                return false;
            m_harness->Frames(5);
        }
        return true;
    }

    // The request log's calls as "METHOD path".
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const JsonTable& line : m_backend->LogLines())
            calls.push_back(line.Find("method")->AsString() + " " + line.Find("path")->AsString());
        return calls;
    }
    // Asks the back-end's operator endpoint rather than the client's record, so the tests see what
    // the server really stored. Gives an empty table when the endpoint gives nothing.
    JsonTable Described(const std::string& playerId) const {
        auto described = m_backend->OperatorGet("/environments/live/players/" + playerId);
        return described ? *described : JsonTable{};
    }
    // Reads the stored id that the next start will find; empty when no identity was kept.
    std::string PlayerId() { return m_harness->preferences().GetString(AuthDetails::AUTH_PLAYER_ID); }

    // The order of these members matters. They are destroyed last to first, so the handler goes
    // before the A/B tests, the save data and the harness it refers to, and the harness goes
    // before its transport.
    std::optional<BackendProcess> m_backend;
    skid::CurlWebTransport m_transport;
    std::optional<ServerHarness> m_harness;
    NoProjectBuckets m_buckets;
    std::optional<QNCore::SaveData::SaveDataManager> m_saveData;
    QNCore::DeviceSettingsManager* m_deviceSettings = nullptr;
    QNCore::Events::AppDelegateLoudspeaker* m_appDelegate = nullptr;
    std::optional<QNSettings::ClientABTestSystem> m_clientAB;
    std::optional<PlayerHandler> m_handler;
    skid::Connection m_newPlayer;
    skid::Connection m_countryChanged;
    std::vector<std::string> m_newPlayers;
    int m_countryChanges = 0;
};

TEST_F(PlayerHandlerServerTest, AFirstStartCreatesThePlayerAndTheNextOneFetchesIt) {
    QNCore::RecordingAnalytics analytics;
    // Installed before the start because PlayerCreated reports the player id through the Umbrella
    // singleton.
    QNCore::Umbrella::Instance().InitialiseAnalyticsUmbrella(&analytics);
    StartBackend();
    StartGame();
    ASSERT_TRUE(Settle());
    // The singleton lets go of the local recorder here, while the recorder itself can still be
    // read below.
    QNCore::Umbrella::Instance().Clear();
    EXPECT_EQ(analytics.PlayerID(), PlayerId());

    const std::string id = PlayerId();
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(m_harness->preferences().GetString(AuthDetails::AUTH_CREATION_KEY).empty());
    EXPECT_EQ(m_newPlayers, std::vector<std::string>{id});
    ASSERT_TRUE(m_handler->GetPlayer());
    const std::string users = "/live/users/" + id;
    // After the creation, one PUT carries the country and the other the hashed advertising id.
    // Both have the same path, so the check does not depend on which goes first.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"POST /live/users", "PUT " + users, "PUT " + users}));
    const auto lines = m_backend->LogLines();
    // Starts at 1 because the creation at index 0 is sent before there is an identity to sign
    // with.
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].Find("signature")->AsString(), "valid") << i;

    const JsonTable player = Described(id);
    EXPECT_EQ(player.Find("client_ab_groups")->GetTable()->Find("speed")->AsString(), "A");
    // The device reports "en-GB"; the server holds it with an underscore.
    EXPECT_EQ(player.Find("locale")->AsString(), "en_GB");
    EXPECT_EQ(player.Find("country")->AsString(), "GB");
    EXPECT_EQ(player.Find("advertising_id")->AsString(), PlayerHandler::HashAdvertisingID(AD_ID));
    EXPECT_EQ(player.Find("vendor_id")->AsString(), VendorID::Get(*m_saveData, m_harness->device()));
    // The new player's country is "", so the first answer that carries "GB" counts as a change and
    // a second one with "GB" does not, whichever update is answered first.
    EXPECT_EQ(m_countryChanges, 1) << "the country the server took differs from the new player's none";

    // The next start fetches the player, whose country and advertising id are the device's: no
    // creation, no update, no country change.
    m_countryChanges = 0;
    StartGame();
    ASSERT_TRUE(Settle());
    auto calls = Calls();
    // The log covers both starts: three calls from the first, then the single fetch.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3], "GET " + users);
    EXPECT_EQ(m_newPlayers.size(), 1u);
    EXPECT_EQ(m_countryChanges, 0);
    ASSERT_TRUE(m_handler->GetPlayer());
    EXPECT_EQ(m_handler->GetPlayer()->objectID, id);

    // Two country notifications in one run send one update; a new notification token is sent.
    m_deviceSettings->CountryCodeReceived.Raise("FR");
    m_deviceSettings->CountryCodeReceived.Raise("DE");
    m_appDelegate->RegisteredForRemoteNotifications.Raise("token-1");
    ASSERT_TRUE(Settle());
    calls = Calls();
    // Four earlier calls, one PUT for "FR" and one for the token. "DE" is dropped because the
    // handler has already sent a country in this run.
    EXPECT_EQ(calls.size(), 6u);
    EXPECT_EQ(Described(id).Find("country")->AsString(), "FR");
    EXPECT_EQ(m_countryChanges, 1);
    EXPECT_EQ(m_handler->GetPlayer()->pushNotificationToken, "token-1");
}

TEST_F(PlayerHandlerServerTest, NoAdvertisingIdIsSentWithoutTrackingOrWhenThereIsNone) {
    StartBackend();
    const struct {
        bool tracking;
        const char* error;
    } cases[] = {{false, ""}, {true, "no advertising service"}};
    for (const auto& c : cases) {
        // Only the second case finds a harness. With the stored identity deleted, its start
        // creates a player instead of fetching the last one.
        if (m_harness) {
            // A new installation on the same back-end.
            m_harness->preferences().DeleteKey(AuthDetails::AUTH_PLAYER_ID);
            m_harness->preferences().DeleteKey(AuthDetails::AUTH_CREATION_KEY);
        }
        StartGame();
        // Setting these after StartGame is early enough: the handler asks for the advertising id
        // only once the creation is answered, and that needs the frames Settle runs.
        m_harness->device().trackingEnabled = c.tracking;
        m_harness->device().advertisingIdError = c.error;
        ASSERT_TRUE(Settle());
        const std::string id = PlayerId();
        ASSERT_FALSE(id.empty()) << c.error;
        EXPECT_EQ(Described(id).Find("advertising_id")->AsString(), "") << c.error;
        // The country still arrives, so a missing advertising id does not hold up the other
        // update.
        EXPECT_EQ(Described(id).Find("country")->AsString(), "GB") << c.error;
    }
}

TEST_F(PlayerHandlerServerTest, ACreationAnswerWithoutAnIdentityStoresNothingAndAnnouncesNobody) {
    // The rule covers one POST, so the second start's creation is answered normally.
    StartBackend(
        R"({"rules": [{"method": "POST", "path": "/live/users", "count": 1, "fault": "empty_success"}]})");
    StartGame();
    ASSERT_TRUE(Settle());
    // The request itself succeeded, but without an identity PlayerCreated returns before it sets
    // the record or raises the event.
    EXPECT_EQ(PlayerId(), "");
    EXPECT_EQ(m_harness->preferences().GetString(AuthDetails::AUTH_CREATION_KEY), "");
    EXPECT_TRUE(m_newPlayers.empty());
    EXPECT_FALSE(m_handler->GetPlayer());

    // The next start tries again.
    StartGame();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(PlayerId().empty());
    // One entry over both starts: the failed creation added none.
    EXPECT_EQ(m_newPlayers, std::vector<std::string>{PlayerId()});
}

TEST_F(PlayerHandlerServerTest, ACreationThatFailedOfflineSendsItsStoredGroupAtTheNextStart) {
    StartBackend();
    m_backend->Kill();  // the device is offline: nothing answers on the port
    StartGame();
    // Settles even with nothing listening, because a call that fails leaves the queue as well.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(PlayerId(), "");
    // The client knows its group by name although the creation never reached the server; only the
    // letter is sent.
    EXPECT_EQ(m_harness->server().GetClientABGroupIDFromTestID("speed"), "slow");

    // Takes the same port again, since the harness keeps the base URIs built at the first start.
    ASSERT_TRUE(m_backend->Start(m_backend->Port())) << m_backend->StartError();
    StartGame();
    ASSERT_TRUE(Settle());
    const std::string id = PlayerId();
    ASSERT_FALSE(id.empty());
    const JsonTable player = Described(id);
    const JsonValue* groups = player.Find("client_ab_groups");
    ASSERT_TRUE(groups && groups->GetTable());
    EXPECT_EQ(groups->GetTable()->Find("speed")->AsString(), "A");
}

}  // namespace
}  // namespace QNServer
