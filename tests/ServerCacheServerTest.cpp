// The server cache file against the real back-end: a consent update queued while the back-end is
// down goes into the cache file with the pause, and after the game and the back-end restart (on the
// same port, so the signed "uri" still holds) it reaches the back-end once, with the signature it
// was first sent with; once answered it is not written, so not sent again.
#include "core/json/JsonSerializer.h"
#include "platform/web/CurlWebTransport.h"
#include "platform/web/QueryString.h"
#include "server/PlayersRequest.h"
#include "server/ResponseObjectHandler.h"
#include "server/Server.h"
#include "settings/GameSettings.h"
#include "settings/GameSettingsServer.h"
#include "settings/GameplaySettings.h"
#include "support/BackendProcess.h"
#include "support/ObservedTransport.h"
#include "support/ServerHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonList;
using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::BackendProcess;
using skid::testing::ObservedTransport;
using testing::ServerHarness;

constexpr const char* CONSENT_PATH = "/live/gdpr/consent";

// The client and the back-end start and stop separately within one test, so both sit in optionals
// that the helpers fill. The transport is a plain member, so its record of sent requests spans
// each stop and start of the client.
class ServerCacheServerTest : public ::testing::Test {
protected:
    // A failed assertion here ends only this helper, not the test that called it; the test goes on
    // to its own next check.
    void StartBackend(BackendProcess::Options options = {}) {
        m_backend.emplace(std::move(options));
        ASSERT_TRUE(m_backend->Start()) << m_backend->StartError();
    }
    void StartClient() {
        // The harness is built on the first call and kept; later calls only start it again. The
        // cache files and the two base URIs therefore carry over from run to run. StartBackend
        // must come first, because the back-end's address is read here once, and a restarted
        // back-end has to listen on the same port.
        if (!m_harness) {
            Server::Options options;
            // Url() has to end in a slash for this join to give the "/live/..." paths that the
            // tests look for.
            options.liveBaseURI = m_backend->Url() + "live/";
            options.testBaseURI = m_backend->Url() + "test/";
            options.decodeThreads = 1;
            m_harness.emplace(m_transport, options);
            m_harness->factory().RegisterType<ServerObjectDocument>("player");
            m_harness->factory().RegisterType<QNSettings::GameSettings>("game");
            m_harness->factory().RegisterType<ServerObjectDocument>("gdpr_consent_record");
            m_harness->UseCacheFiles();
        }
        m_harness->Start();
    }
    Server& server() { return m_harness->server(); }

    // Returns whether the condition came true, so a caller that depends on it must assert the
    // result.
    bool RunUntil(const std::function<bool()>& done) {
        return m_harness->FramesUntil(done, m_transport.curl);
    }

    // The consent update as the consent flow queues it: kept on disk until the back-end has it,
    // and sent whatever the freeze says.
    void QueueConsentUpdate() {
        auto request = std::make_shared<Request>();
        request->method = Request::PUT;
        request->endpoint = "gdpr";
        request->action = "consent";
        request->retryRequestFromDisk = true;
        request->ignoreFrozenRequestsFlag = true;
        request->requestData.args.Set(
            "consent_list",
            JsonList{JsonValue(JsonTable{
                {"consent_id", "gdpr_1"}, {"status", "consented"}, {"device_time", 1'766'000'000'000}})});
        // The error callback is how the test learns that a send has failed. Both lambdas hold the
        // fixture, which outlives the harness it owns.
        server().AddRequest(
            request, "consent", [this](const JsonTable& error) { m_errors.push_back(error); },
            [this](const std::shared_ptr<ResponseObjectHandler>&) { ++m_answers; }, nullptr, 0, 0.0f);
    }

    // What the back-end received, taken from its log on each call. An attempt made while it was
    // down leaves no line here, though ConsentHashesSent counts it.
    std::vector<JsonTable> ConsentLines() const {
        std::vector<JsonTable> lines;
        for (auto& line : m_backend->LogLines())
            if (line.Find("path") && line.Find("path")->AsString() == CONSENT_PATH) lines.push_back(line);
        return lines;
    }
    // What the client tried to send, delivered or not. A body that doesn't decode adds an empty
    // string instead of being skipped, so the number of attempts stays right and the comparison of
    // hashes fails.
    std::vector<std::string> ConsentHashesSent() const {
        std::vector<std::string> hashes;
        for (const skid::WebRequest& request : m_transport.sent) {
            if (request.url.find("/live/gdpr/consent") == std::string::npos) continue;
            const auto body = QNCore::JsonSerializer::JsonDecode(request.body);
            hashes.push_back(body ? (*body)["request_data_hash"].AsString() : "");
        }
        return hashes;
    }

    // Members are destroyed in reverse order, so the harness goes before the transport and the
    // back-end it works with.
    std::optional<BackendProcess> m_backend;
    ObservedTransport m_transport;
    std::optional<ServerHarness> m_harness;
    std::vector<JsonTable> m_errors;
    int m_answers = 0;
};

TEST_F(ServerCacheServerTest, AConsentUpdateQueuedOfflineReachesTheBackEndOnceAfterARestart) {
    StartBackend();
    StartClient();
    PlayersRequest::CreateUser(server(), "test", "en", JsonTable{}, "vendor", nullptr, nullptr);
    ASSERT_TRUE(RunUntil([&] { return server().GetHasAuthPlayer(); }));
    const std::string player = server().GetPlayerID();

    // Killed before the update is queued, so the first send can only fail and leaves nothing in
    // the back-end's log.
    m_backend->Kill();
    QueueConsentUpdate();
    server().FlushQueue();
    // Waiting for the error proves that one attempt was made. The pause then writes a request that
    // has already been signed, which is the case the hash comparison at the end needs.
    ASSERT_TRUE(RunUntil([&] { return !m_errors.empty(); }));
    server().DoOnApplicationPause(true);
    m_harness->Stop();
    ASSERT_EQ(ConsentHashesSent().size(), 1u);
    const std::string firstHash = ConsentHashesSent()[0];
    // Two missing hashes would also compare equal, so the reference value must hold something.
    ASSERT_FALSE(firstHash.empty());

    ASSERT_TRUE(m_backend->Start(m_backend->Port())) << m_backend->StartError();
    StartClient();
    // Read before any further frames are asked for, to show that the request came back from the
    // file.
    EXPECT_EQ(server().GetCache().GetLoadReport().savedRequests, 1u);
    // The log line only shows that the request arrived; its answer may still be on the way, hence
    // the second wait below.
    ASSERT_TRUE(RunUntil([&] { return !ConsentLines().empty(); }));
    // Its answer, then the next pause writes the cache without it.
    RunUntil([&] { return server().GetSavedRequests().empty(); });
    // The wait above is not asserted. If the request were still saved, this pause would write it
    // again and the next start would report 1 instead of 0.
    server().DoOnApplicationPause(true);
    m_harness->Stop();

    StartClient();
    EXPECT_EQ(server().GetCache().GetLoadReport().savedRequests, 0u);
    m_harness->Seconds(3);  // six passes of the queue: nothing left to send
    m_harness->Stop();

    const auto lines = ConsentLines();
    // Still one line after the third run, so the answered update was not delivered again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Find("signature")->AsString(), "valid");
    EXPECT_EQ(lines[0].Find("code")->AsInt(), 203);
    EXPECT_EQ(lines[0].Find("player")->AsString(), player);
    const auto hashes = ConsentHashesSent();
    // Two attempts in all: the one that failed offline and the one delivered after the restart.
    // The third run adds none.
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[1], firstHash);

    // The record is searched as JSON text, so the check holds wherever in the record the consent
    // is stored. A record that fails to encode becomes an empty string and fails the check.
    const auto record = m_backend->OperatorGet("/environments/live/players/" + player);
    ASSERT_TRUE(record);
    EXPECT_NE(QNCore::JsonSerializer::JsonEncode(JsonValue(*record)).value_or("").find("gdpr_1"),
              std::string::npos);
}

// The back-end serves a settings document unlike the shipped one (another win requirement): it is
// written with the cache, and with the back-end gone the next run answers the settings request
// with it from the file.
TEST_F(ServerCacheServerTest, TheServersSettingsDocumentServesTheNextRunOffline) {
    skid::testing::TempDir seedDir;
    std::ifstream shipped(std::string(SKIDLINE_ASSETS_DIR) + "/settings/game_settings.json");
    auto document = QNCore::JsonSerializer::JsonDecode(
        std::string(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(document && document->IsTable());
    // A reference into the document, so the two changes below are made in place and are part of
    // what gets encoded.
    JsonTable& settings = *document->GetTable();
    settings.Set("updated_on", int64_t{1'767'000'000'000});
    settings.Find("gameplaySettings")
        ->GetTable()
        ->Find("levelFinishedSettings")
        ->GetTable()
        ->Set("winRequirement", 1);
    // Both streams are temporaries that close at the end of their statements, so the files are
    // complete before the back-end starts and reads them.
    std::ofstream(seedDir.Path() / "settings.json") << *QNCore::JsonSerializer::JsonEncode(*document);
    std::ofstream(seedDir.Path() / "seed.json")
        << R"({"environments": {"live": {"settings": "settings.json", "minimum_version": "1.0.0",
              "maintenance": false, "catalogue": {}}}})";
    BackendProcess::Options options;
    options.seed = seedDir.Path() / "seed.json";
    StartBackend(options);
    StartClient();
    PlayersRequest::CreateUser(server(), "test", "en", JsonTable{}, "vendor", nullptr, nullptr);
    ASSERT_TRUE(RunUntil([&] { return server().GetHasAuthPlayer(); }));

    std::shared_ptr<QNSettings::GameSettings> heard;
    // Puts the same callback in either the server-answer slot or the cache-answer slot and leaves
    // the other empty, so an answer that comes by the wrong route leaves "heard" null.
    const auto ask = [&](bool fromCache) {
        const auto keep = [&](const std::shared_ptr<ResponseObjectHandler>& answer) {
            // The settings may come as a hit named "settings" or as the answer's helper object;
            // both are tried, in that order.
            heard = answer ? answer->GetHit<QNSettings::GameSettings>("settings") : nullptr;
            if (!heard && answer) heard = answer->GetHelperObject<QNSettings::GameSettings>();
        };
        server().AddRequest(
            QNSettings::GameSettingsRequest::RequestGameSettings(), "settings",
            [this](const JsonTable& error) { m_errors.push_back(error); },
            fromCache ? QNCore::ServerAnswerCallback() : QNCore::ServerAnswerCallback(keep),
            fromCache ? QNCore::ServerAnswerCallback(keep) : QNCore::ServerAnswerCallback(), 0, -1.0f);
    };
    ask(false);
    // An error ends the wait too, so a refused request fails at the next line without using up the
    // whole wait.
    ASSERT_TRUE(RunUntil([&] { return heard || !m_errors.empty(); }));
    ASSERT_TRUE(heard && heard->gameplaySettings && heard->gameplaySettings->levelFinishedSettings);
    EXPECT_EQ(heard->gameplaySettings->levelFinishedSettings->winRequirement, 1);
    // Kept as a number because "heard" is cleared before the offline run.
    const int64_t served = heard->updatedOn;
    server().DoOnApplicationQuit();
    m_harness->Stop();
    m_backend->Kill();

    // Cleared so that the check below can't pass on the object from the online run.
    heard = nullptr;
    StartClient();
    EXPECT_EQ(server().GetCache().GetLoadReport().source, ServerCache::CACHE_FILE);
    ask(true);
    // No frames are run between the request and this check: the cached answer has to arrive during
    // AddRequest itself.
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->gameplaySettings->levelFinishedSettings->winRequirement, 1);
    EXPECT_EQ(heard->updatedOn, served);
}

}  // namespace
}  // namespace QNServer
