// The game launched against a back-end: start-up builds the real server client on the URL given,
// and without one every request fails at once.

#include "boot/Bootstrap.h"
#include "core/umbrella/Umbrella.h"
#include "scenes/GameSession.h"
#include "server/Request.h"
#include "server/ResponseObjectHandler.h"
#include "server/Server.h"
#include "support/LoopbackHttpServer.h"
#include "support/SelfSignedCertificate.h"
#include "support/ServerHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace QNScenes {
namespace {

using skid::testing::LoopbackHttpReply;
using skid::testing::LoopbackHttpRequest;

// The request's callbacks write here while frames run, so it must stay alive as long as frames
// that can deliver the answer are ticked. With both fields untouched there is no answer yet; a
// failure is told by errorCode holding a value, even 0.
struct Outcome {
    bool created = false;
    std::optional<int> errorCode;
};

// A player creation, as the player handler sends it, through the facade.
void CreatePlayer(Outcome& outcome) {
    auto request = std::make_shared<QNServer::Request>();
    request->method = QNServer::Request::POST;
    request->endpoint = "users";
    request->forceDoRequest = true;
    // The failure handler is passed before the success handler. Each one captures the outcome by
    // reference, and the failure table is expected to carry a "code" entry.
    QNCore::Umbrella::Instance().Server().AddRequest(
        request, "test",
        [&outcome](const QNCore::JsonTable& error) { outcome.errorCode = error.Find("code")->AsInt(); },
        [&outcome](const std::shared_ptr<QNServer::ResponseObjectHandler>& answer) {
            // The client takes the answer before the flag goes up, so a test that waits for
            // created can read the player's ID straight away.
            QNCore::Umbrella::Instance().Server().NewUserCreated(answer);
            outcome.created = true;
        },
        nullptr, 0, -1.0f);
}

// The connection is taken by value and moved in; an empty pair of braces, as in the last test,
// gives a session without a back-end.
GameSessionOptions On(const std::filesystem::path& dataDir, QNCore::ServerConnection server) {
    GameSessionOptions options{.dataDirectory = dataDir, .assetsDirectory = SKIDLINE_ASSETS_DIR};
    options.server = std::move(server);
    // Frames wait a little for the loopback back-end, which answers on its own threads.
    options.afterFrame = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    return options;
}

TEST(GameSessionServer, StartUpConnectsTheServerClientToTheBackEndGiven) {
    skid::testing::LoopbackHttpServer backend;
    // The path is put together from three parts: the root URL given to the session, the "live/"
    // the client adds for its base URI, and the request's "users" endpoint.
    backend.Handle("POST", "/live/users", [](const LoopbackHttpRequest&) {
        QNCore::JsonTable resources = QNServer::testing::ServerHarness::OneThing("player-1");
        resources.Set("creation_key", "key-1");
        return LoopbackHttpReply{
            .status = 201, .body = QNServer::testing::ServerHarness::Envelope(201, std::move(resources))};
    });
    ASSERT_TRUE(backend.Start());
    skid::testing::TempDir dir;
    GameSession session(On(dir.Path(), {backend.Url("/"), "", false}));
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    const QNServer::Server* server = QNCore::Bootstrap::Instance()->GetServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetBaseURI(), backend.Url("/live/"));

    Outcome outcome;
    CreatePlayer(outcome);
    // Either answer ends the wait, so a refusal shows up at once instead of using up the limit.
    // The optional is tested for holding a value, so an error code of 0 ends it too.
    EXPECT_TRUE(session.TickUntil([&] { return outcome.created || outcome.errorCode; }, 10'000));
    EXPECT_TRUE(outcome.created);
    EXPECT_EQ(QNCore::Umbrella::Instance().Server().GetPlayerID(), "player-1");
    // A request sent by start-up itself, or a repeat of the creation, would raise this count.
    EXPECT_EQ(backend.RequestCount(), 1u);
}

// A back-end of its own on https: trusted through --server-ca, refused without it.
TEST(GameSessionServer, AnHttpsBackEndIsTrustedThroughTheCaFileGiven) {
    skid::testing::TempDir certificates;
    // A TLS client checks the host it connects to as well as the issuer, so the certificate has to
    // name the loopback address.
    const auto certificate =
        skid::testing::SelfSignedCertificate::Make(certificates.Path(), "backend", "IP:127.0.0.1");
    ASSERT_TRUE(certificate);
    skid::testing::LoopbackHttpServer backend(certificate->certFile, certificate->keyFile);
    backend.Handle("POST", "/live/users", [](const LoopbackHttpRequest&) {
        QNCore::JsonTable resources = QNServer::testing::ServerHarness::OneThing("player-1");
        resources.Set("creation_key", "key-1");
        return LoopbackHttpReply{
            .status = 201, .body = QNServer::testing::ServerHarness::Envelope(201, std::move(resources))};
    });
    ASSERT_TRUE(backend.Start());
    // Both passes share one back-end, but each has its own data directory and session, so nothing
    // saved by the trusted pass reaches the refused one.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "with the CA file" : "without it");
        skid::testing::TempDir dir;
        // A self-signed certificate is its own issuer, so the file the back-end serves also does
        // as the CA file.
        GameSession session(On(dir.Path(), {backend.Url("/"), trusted ? certificate->certFile : "", false}));
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        Outcome outcome;
        CreatePlayer(outcome);
        EXPECT_TRUE(session.TickUntil([&] { return outcome.created || outcome.errorCode; }, 10'000));
        EXPECT_EQ(outcome.created, trusted);
        // A refused connection has no HTTP status and reports 0, the same code as having no
        // back-end. In the trusted pass the empty optional shows that the failure handler did not
        // run.
        EXPECT_EQ(outcome.errorCode, trusted ? std::nullopt : std::optional<int>(0));
    }
}

TEST(GameSessionServer, WithoutABackEndARequestFailsAtOnce) {
    skid::testing::TempDir dir;
    GameSession session(On(dir.Path(), {}));
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    Outcome outcome;
    CreatePlayer(outcome);
    // The limit is far below the 10'000 of the tests with a back-end: no network is involved, so
    // the failure has to come quickly.
    EXPECT_TRUE(session.TickUntil([&] { return outcome.created || outcome.errorCode; }, 120));
    // An empty optional is not equal to 0, so this also fails when no answer came.
    EXPECT_EQ(outcome.errorCode, 0);
    EXPECT_FALSE(QNCore::Umbrella::Instance().Server().GetHasAuthPlayer());
}

}  // namespace
}  // namespace QNScenes
