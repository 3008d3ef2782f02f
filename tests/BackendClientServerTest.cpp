// The game's server client (the request queue over libcurl) against the real back-end, run as a
// child process on loopback with its SQLite file, request log and fault script in a temporary
// directory. Frames run as fast as the answers allow; the engine's clock steps 1/60 s a frame, so
// the 30 s pause after a 202 costs no wall time.
#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/web/CurlWebTransport.h"
#include "platform/web/QueryString.h"
#include "server/PlayersRequest.h"
#include "server/ResponseObjectHandler.h"
#include "server/Server.h"
#include "support/BackendProcess.h"
#include "support/ObservedTransport.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonList;
using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::BackendProcess;
using skid::testing::ObservedTransport;
using testing::ServerHarness;

// The back-end's record of a partial-online-data batch.
class MutationHistory final : public ServerObjectDocument {
public:
    // Filled from the answer by the mapping below. After a batch with indexes 1 and 2 the tests
    // expect 2 here.
    int64_t currentMutationIndex = 0;
    static void AddMappings(ServerObjectMappings& mappings) {
        // The base class's fields are mapped first, so this type still reads what every
        // ServerObjectDocument reads.
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("current_mutation_index", &MutationHistory::currentMutationIndex);
    }
    const ServerObjectMappings& GetMappings() const override {
        return ServerObjectMappings::For<MutationHistory>();
    }
};

// The part after the first '?', so "users/7?a=1&b=2" gives "a=1&b=2"; a URL without one gives an
// empty string.
std::string Query(const std::string& url) {
    const auto at = url.find('?');
    return at == std::string::npos ? std::string() : url.substr(at + 1);
}
// Nothing comes back both for a query that can't be parsed and for a missing key; of repeated keys
// the first counts.
std::optional<std::string> Field(const std::string& url, const std::string& key) {
    const auto entries = skid::QueryString::Parse(Query(url));
    if (!entries) return std::nullopt;
    for (const auto& [k, v] : *entries)
        if (k == key) return v;
    return std::nullopt;
}
// The URL with one query field replaced.
std::string WithField(const std::string& url, const std::string& key, const std::string& value) {
    // Entries keep their order and each one with the key is changed. A key that isn't there is not
    // added, so the caller must name a field the URL already has.
    auto entries = skid::QueryString::Parse(Query(url)).value_or(skid::QueryString::Entries{});
    for (auto& [k, v] : entries)
        if (k == key) v = value;
    return url.substr(0, url.find('?')) + "?" + skid::QueryString::Build(entries);
}

// Ties a real back-end process to the game's client. StartBackend comes first, because StartClient
// builds its addresses from the running back-end. Calls then report through OnError and OnAnswer
// into m_errors and m_answers, RunUntil steps frames until Heard sees one of them, and the tests
// compare what the client heard with what the back-end logged.
class BackendClientServerTest : public ::testing::Test {
protected:
    // The fault script has to be given here, before the process starts; an empty one leaves the
    // options without faults.
    void StartBackend(std::string faults = {}) {
        BackendProcess::Options options;
        options.faults = std::move(faults);
        m_backend.emplace(options);
        ASSERT_TRUE(m_backend->Start()) << m_backend->StartError();
    }
    void StartClient(Server::Options options = {}) {
        // Both environments live in the same back-end and differ only in the path, which is why
        // the log's "/live/" and "/test/" prefixes tell where a call went.
        options.liveBaseURI = m_backend->Url() + "live/";
        options.testBaseURI = m_backend->Url() + "test/";
        options.decodeThreads = 1;
        // Made only once: a Stop followed by another StartClient keeps the harness and its
        // preferences, as a second run of the game would. Options passed to that later call are
        // not used.
        if (!m_harness) {
            m_harness.emplace(m_transport, options);
            m_harness->factory().RegisterType<ServerObjectDocument>("player");
            m_harness->factory().RegisterType<MutationHistory>("mutation_history_data");
        }
        m_harness->Start();
    }
    Server& server() { return m_harness->server(); }

    bool RunUntil(const std::function<bool()>& done) {
        return m_harness->FramesUntil(done, m_transport.curl);
    }
    // An error ends the wait as well as an answer, so a test that expected the other one fails on
    // its checks at once and does not wait for a limit.
    bool Heard() const { return !m_answers.empty() || !m_errors.empty(); }
    // Needed before each further call whose outcome is awaited; otherwise Heard is already true
    // and the wait ends before the new call is answered.
    void Forget() {
        m_answers.clear();
        m_errors.clear();
    }
    QNCore::ServerErrorCallback OnError() {
        return [this](const JsonTable& error) { m_errors.push_back(error); };
    }
    QNCore::ServerAnswerCallback OnAnswer() {
        return [this](const std::shared_ptr<ResponseObjectHandler>& answer) { m_answers.push_back(answer); };
    }

    // Creates the harness's player and returns its id (empty when it failed).
    std::string CreatePlayer() {
        PlayersRequest::CreateUser(server(), "test", "en", JsonTable{}, "vendor", OnError(), OnAnswer());
        // On failure the error stays in m_errors for the test to look at; on success the
        // creation's answer is dropped, so the next wait starts clean.
        if (!RunUntil([&] { return Heard(); }) || m_answers.empty()) return {};
        Forget();
        return server().GetPlayerID();
    }
    void GetPlayer() {
        // Asks for the client's own player, so CreatePlayer must have succeeded before.
        PlayersRequest::GetUsers(server(), "test", server().GetPlayerID(), BaseOptions(), OnError(),
                                 OnAnswer());
    }
    // A batch of coin mutations: index -> amount.
    void SendBatch(const std::vector<std::pair<int, int>>& mutations) {
        // Built by hand so that a test chooses the mutation indexes itself and can send the very
        // same batch twice.
        auto request = std::make_shared<Request>();
        request->method = Request::POST;
        request->endpoint = "partial-online-data";
        BaseOptions().UpdateArgs(request->requestData.args);
        JsonList queue;
        for (const auto& [index, amount] : mutations)
            queue.emplace_back(JsonTable{{"mutation_index", index},
                                         {"object_type", "bank"},
                                         {"parameters", JsonTable{{"type", "transaction"},
                                                                  {"amount", amount},
                                                                  {"description", "test"},
                                                                  {"currency_code", "coin"}}}});
        request->requestData.args.Set("queue", std::move(queue));
        request->requestData.args.Set("returned_object_types",
                                      JsonList{JsonValue("bank"), JsonValue("base_inventory")});
        server().AddRequest(request, "test", OnError(), OnAnswer(), nullptr, 0, 0.0f);
    }
    // The request log's lines for paths starting with `prefix`.
    std::vector<JsonValue> Logged(const std::string& prefix) const {
        std::vector<JsonValue> lines;
        // rfind at position 0 is a starts-with test: "/live/users" matches both the creation and
        // "/live/users/7", while "/live/users/" leaves the creation out. Lines without a path are
        // passed over.
        for (auto& line : m_backend->LogLines())
            if (line.Find("path") && line.Find("path")->AsString().rfind(prefix, 0) == 0)
                lines.emplace_back(line);
        return lines;
    }
    int64_t Coins(const std::string& playerId) const {
        // Read through the operator's call, not the client, so it shows what the back-end holds.
        // -1 marks a missing player or balance, apart from a true 0.
        auto player = m_backend->OperatorGet("/environments/live/players/" + playerId);
        return player ? JsonValue(*player)["bank"]["coin"].AsInt64(-1) : -1;
    }
    // The fallback is -999 because 0 is a real code here, that of a transport failure. There must
    // be an error at this index: at() throws otherwise.
    int ErrorCode(size_t i = 0) const { return m_errors.at(i).Find("code")->AsInt(-999); }

    std::optional<BackendProcess> m_backend;
    ObservedTransport m_transport;
    // Declared after the transport it was given, so it is destroyed before it.
    std::optional<ServerHarness> m_harness;
    std::vector<JsonTable> m_errors;
    std::vector<std::shared_ptr<ResponseObjectHandler>> m_answers;
};

TEST_F(BackendClientServerTest, ANewPlayerIsKeptAndItsNextCallIsSignedAndAnswered) {
    StartBackend();
    StartClient();
    const std::string id = CreatePlayer();
    ASSERT_FALSE(id.empty());
    // Id and creation key must both be in the preferences: the key signs later calls, and a later
    // run finds its player there.
    EXPECT_EQ(m_harness->preferences().GetString(AuthDetails::AUTH_PLAYER_ID), id);
    EXPECT_FALSE(m_harness->preferences().GetString(AuthDetails::AUTH_CREATION_KEY).empty());

    GetPlayer();
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    // The message is built only when the check fails; Heard was true, so with no answer there is
    // an error to print.
    ASSERT_EQ(m_answers.size(), 1u) << JsonSerializer::JsonEncode(JsonValue(m_errors.at(0))).value_or("");
    EXPECT_EQ(m_answers[0]->GetObjectId(), id);

    const auto lines = Logged("/live/users");
    ASSERT_EQ(lines.size(), 2u);
    // The creation goes out unsigned, as there is no key before the player exists; the call after
    // it must carry a valid signature and the player's id.
    EXPECT_EQ(lines[0]["signature"].AsString(), "absent");
    EXPECT_EQ(lines[0]["code"].AsInt(), 201);
    EXPECT_EQ(lines[1]["path"].AsString(), "/live/users/" + id);
    EXPECT_EQ(lines[1]["signature"].AsString(), "valid");
    EXPECT_EQ(lines[1]["player"].AsString(), id);
}

// A call whose signature, signed path or player does not hold is refused, however it was altered.
TEST_F(BackendClientServerTest, AnAlteredCallIsRefusedAsUnauthorised) {
    StartBackend();
    StartClient();
    const std::string other = CreatePlayer();  // a second player, to pose as
    ASSERT_FALSE(other.empty());
    m_harness->Stop();
    // With id and key removed from the preferences, the restarted client has no player to go on
    // with and creates a second one. The first id lives on in `other`.
    m_harness->preferences().DeleteKey(AuthDetails::AUTH_PLAYER_ID);
    m_harness->preferences().DeleteKey(AuthDetails::AUTH_CREATION_KEY);
    m_harness->preferences().Flush();
    StartClient();
    const std::string id = CreatePlayer();
    ASSERT_FALSE(id.empty());
    ASSERT_NE(id, other);
    // The second player's key, read after its creation; the "uri" case signs with it.
    const std::string key = m_harness->preferences().GetString(AuthDetails::AUTH_CREATION_KEY);

    // Each alteration is applied to a request the client has already signed, and breaks one thing
    // only: the hash, the signed path, or the player named beside a signature made with another
    // player's key.
    const struct {
        const char* name;
        std::function<void(skid::WebRequest&)> alter;
    } cases[] = {
        {"hash",
         [](skid::WebRequest& r) {
             // Only the hash changes; the signed data stays as the client wrote it, so the two no
             // longer agree.
             r.url = WithField(r.url, "request_data_hash", "AAAA" + *Field(r.url, "request_data_hash"));
         }},
        {"uri",  // signed with the right key, but naming another path than the one called
         [&](skid::WebRequest& r) {
             auto data = *JsonSerializer::JsonDecode(*Field(r.url, "request_data"));
             data.GetTable()->Set("uri", m_backend->Url() + "live/bank");
             // Encoded once, and the same text is both sent and signed. The signature therefore
             // fits the data, and only the wrong path is left as a reason to refuse.
             const std::string text = *JsonSerializer::JsonEncode(data);
             r.url = WithField(WithField(r.url, "request_data", text), "request_data_hash",
                               skid::Digest::HmacSha256Base64(key, text));
         }},
        {"player", [&](skid::WebRequest& r) { r.url = WithField(r.url, "auth_player_id", other); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        m_transport.alter = c.alter;
        GetPlayer();
        ASSERT_TRUE(RunUntil([&] { return Heard(); }));
        ASSERT_EQ(m_errors.size(), 1u);
        EXPECT_EQ(ErrorCode(), 401);
        // The log grows with each case, so its last line belongs to the call just made.
        EXPECT_EQ(Logged("/live/users/").back()["signature"].AsString(), "invalid");
    }
    // Unaltered, the same call goes through.
    Forget();
    // The same player and key are accepted again, so the refusals came from the alterations and
    // did not stop the client.
    m_transport.alter = nullptr;
    GetPlayer();
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    EXPECT_EQ(m_answers.size(), 1u);
}

TEST_F(BackendClientServerTest, A202IsResentAfterThePauseWithTheSameSignature) {
    // A count of 1 spends the fault on the first matching call, so the resend reaches the real
    // handler.
    StartBackend(
        R"({"rules": [{"method": "GET", "path": "/live/users/*", "count": 1, "fault": "code", "code": 202}]})");
    StartClient();
    ASSERT_FALSE(CreatePlayer().empty());
    // Drops the creation from the record, so that entries 0 and 1 below are the two tries of the
    // same call.
    m_transport.sent.clear();
    GetPlayer();
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));

    // The caller hears a single answer and no error: the 202 is dealt with inside the client.
    EXPECT_EQ(m_answers.size(), 1u);
    EXPECT_TRUE(m_errors.empty());
    const auto lines = Logged("/live/users/");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["code"].AsInt(), 202);
    EXPECT_FALSE(lines[0]["fault"].AsString().empty());
    EXPECT_EQ(lines[1]["code"].AsInt(), 200);
    EXPECT_EQ(lines[1]["signature"].AsString(), "valid");
    ASSERT_EQ(m_transport.sent.size(), 2u);
    // Equal hashes show that the resend reuses the signed request and does not sign it anew.
    EXPECT_EQ(Field(m_transport.sent[0].url, "request_data_hash"),
              Field(m_transport.sent[1].url, "request_data_hash"));
    // Measured on the engine's clock, which has to have passed the whole pause before the second
    // try.
    EXPECT_GE(m_harness->engine().GetTimeState().unscaledTime, Server::PROCESSING_PAUSE);
}

TEST_F(BackendClientServerTest, A421MovesTheCallAndTheNextRunToTheTestEnvironment) {
    StartBackend(
        R"({"rules": [{"method": "GET", "path": "/live/users/*", "count": 1, "fault": "code", "code": 421}]})");
    StartClient();
    const std::string id = CreatePlayer();
    ASSERT_FALSE(id.empty());
    GetPlayer();
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    // One try in each environment: the live call is refused once and not repeated there.
    ASSERT_EQ(Logged("/live/users/").size(), 1u);
    EXPECT_EQ(Logged("/live/users/")[0]["code"].AsInt(), 421);
    ASSERT_EQ(Logged("/test/users/").size(), 1u);  // resent there, signed anew for its path
    EXPECT_EQ(Logged("/test/users/")[0]["path"].AsString(), "/test/users/" + id);

    // The harness and its preferences outlive the stop, so this stands for the next run of the
    // game.
    m_harness->Stop();
    Forget();
    StartClient();
    // StartClient hands over the live address again, so the test address can only come from what
    // the earlier run kept.
    EXPECT_EQ(server().GetBaseURI(), m_backend->Url() + "test/");
    GetPlayer();
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    // The new run's call goes straight to the test environment: its count rises from 1 to 2 while
    // the live one stays at 1.
    EXPECT_EQ(Logged("/test/users/").size(), 2u);
    EXPECT_EQ(Logged("/live/users/").size(), 1u);
}

TEST_F(BackendClientServerTest, NothingLeavesAfterA503) {
    // Without a count the fault holds for every matching call, so a resend would be refused too
    // and show up as another log line.
    StartBackend(R"({"rules": [{"method": "GET", "path": "/live/users/*", "fault": "code", "code": 503}]})");
    StartClient();
    ASSERT_FALSE(CreatePlayer().empty());
    GetPlayer();
    // Waits for the stopped queue itself, not for an answer or error.
    ASSERT_TRUE(RunUntil([&] { return server().IsQueueStopped(); }));
    // Queued after the stop; it would show in the log if the queue still sent anything.
    SendBatch({{1, 5}});
    m_harness->Seconds(Server::PROCESSING_PAUSE + 5);  // long past any pause or resend
    // The seconds above are engine time; this wait is for curl, so that a transfer wrongly begun
    // could still get through before the log is read.
    m_transport.curl.Wait(200);
    m_harness->Frames(5);

    // The one line is the call that met the 503; there was no second try.
    EXPECT_EQ(Logged("/live/users/").size(), 1u);
    EXPECT_TRUE(Logged("/live/partial-online-data").empty());
}

TEST_F(BackendClientServerTest, ABatchCutAfterItWasAppliedCountsOnceWhenResent) {
    // The back-end applies the batch and then drops the connection, so the client hears a failure
    // for work that was done.
    StartBackend(R"({"rules": [{"path": "/live/partial-online-data", "count": 1, "fault": "cut_after"}]})");
    StartClient();
    const std::string id = CreatePlayer();
    ASSERT_FALSE(id.empty());
    SendBatch({{1, 5}, {2, 7}});
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(ErrorCode(), 0);  // the connection dropped: a transport failure

    Forget();
    // The same indexes as before, which is how the back-end can tell that it already has these
    // mutations.
    SendBatch({{1, 5}, {2, 7}});
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    ASSERT_EQ(m_answers.size(), 1u);
    auto history = m_answers[0]->GetHitFromIndex<MutationHistory>(0);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->currentMutationIndex, 2);
    // 5 + 7 = 12; counting the batch twice would give 24.
    EXPECT_EQ(Coins(id), 12);

    const auto lines = Logged("/live/partial-online-data");
    ASSERT_EQ(lines.size(), 2u);
    // Indexes 1 and 2 were applied on the first try, although the client got an error for it.
    EXPECT_EQ(lines[0]["applied"], JsonValue(JsonList{JsonValue(1), JsonValue(2)}));
    EXPECT_FALSE(lines[0]["fault"].AsString().empty());
    EXPECT_EQ(lines[1]["applied"], JsonValue(JsonList{}));
    EXPECT_EQ(lines[1]["skipped"], JsonValue(JsonList{JsonValue(1), JsonValue(2)}));
}

TEST_F(BackendClientServerTest, AHungCallEndsAsATransportFailure) {
    StartBackend(R"({"rules": [{"method": "GET", "path": "/live/users/*", "fault": "hang"}]})");
    Server::Options options;
    options.transferTimeoutMs = 300;  // the caller asked for no response time-out at all
    StartClient(options);
    ASSERT_FALSE(CreatePlayer().empty());
    GetPlayer();
    // What ends this wait is the transfer time-out of 300 ms, as the back-end never answers the
    // call.
    ASSERT_TRUE(RunUntil([&] { return Heard(); }));
    ASSERT_EQ(m_errors.size(), 1u);
    // The same code as for a dropped connection: the caller sees a time-out as one more transport
    // failure.
    EXPECT_EQ(ErrorCode(), 0);
    EXPECT_TRUE(m_answers.empty());
}

}  // namespace
}  // namespace QNServer
