/*
 * Runs a Server end to end over real HTTP and checks both what reaches the wire and what comes
 * back to the caller. The tests register a handler on the loopback back-end, call Start, queue one
 * request and pump frames through RunUntil until an answer or an error lands. Handlers that log a
 * request put it in m_seen under m_mutex, and the test takes the same lock to read it. Start has
 * to come before Queue, because it builds the harness that owns the server.
 */
#include "server/Server.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/web/CurlWebTransport.h"
#include "platform/web/QueryString.h"
#include "server/ResponseObjectHandler.h"
#include "support/LoopbackHttpServer.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace QNServer {
namespace {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::LoopbackHttpReply;
using skid::testing::LoopbackHttpRequest;
using skid::testing::LoopbackHttpServer;
using testing::ServerHarness;
using testing::TestThing;

// Generous: only a broken client comes near it. Outcomes are checked, never the time.
constexpr auto DEADLINE = std::chrono::seconds(20);

// The first entry with the key wins. An unreadable query and a missing key both give nullopt, so a
// comparison with an expected text fails in either case.
std::optional<std::string> Field(const std::string& query, const std::string& key) {
    const auto entries = skid::QueryString::Parse(query);
    if (!entries) return std::nullopt;
    for (const auto& [k, v] : *entries)
        if (k == key) return v;
    return std::nullopt;
}

// The real client: libcurl to a back-end stand-in on loopback, frames run as fast as the answers
// allow (the engine's clock steps 1/60 s a frame, so a 30 s pause costs no wall time).
class ServerServerTest : public ::testing::Test {
protected:
    // The back-end must be listening before its URLs can be asked for, and the harness takes the
    // options at construction, so the harness is made here and not in the fixture's constructor.
    // Base URLs that a caller put in options are overwritten; the other options pass through.
    void Start(Server::Options options = {}) {
        ASSERT_TRUE(m_backend.Start()) << "no loopback port to listen on";
        options.liveBaseURI = m_backend.Url("/live/");
        options.testBaseURI = m_backend.Url("/test/");
        m_harness.emplace(m_transport, options);
        m_harness->SetStoredPlayer("p1", "key-1");
        m_harness->Start();
    }
    Server& server() { return m_harness->server(); }

    // Returns true once done() holds and false at the deadline. The deadline is on the real clock,
    // while each pass moves the engine by one frame.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Waits only with a transfer in flight, to give it time to move. During the pause
            // after a 202 nothing is pending, so the frames run without waiting.
            if (m_transport.Pending() > 0) m_transport.Wait(5);
            m_harness->Frames(1);
        }
        return true;
    }

    std::string Queue(std::shared_ptr<Request> request, float responseTimeout = -1.0f) {
        return server().AddRequest(
            std::move(request), "g", [this](const JsonTable& error) { m_errors.emplace_back(error); },
            [this](const std::shared_ptr<ResponseObjectHandler>& answer) { m_answers.push_back(answer); },
            nullptr, 0, responseTimeout);
    }

    static std::shared_ptr<Request> Get(const std::string& endpoint) {
        auto request = std::make_shared<Request>();
        request->endpoint = endpoint;
        request->requestData.args.Set("colour", "any");
        return request;
    }

    LoopbackHttpServer m_backend;
    skid::CurlWebTransport m_transport;
    std::optional<ServerHarness> m_harness;
    std::vector<JsonValue> m_errors;
    std::vector<std::shared_ptr<ResponseObjectHandler>> m_answers;
    std::mutex m_mutex;  // the back-end's handlers run on its threads
    std::vector<LoopbackHttpRequest> m_seen;
};

TEST_F(ServerServerTest, AGetGoesOutSignedAndItsAnswerBecomesRecords) {
    m_backend.Handle("GET", "/live/things", [this](const LoopbackHttpRequest& r) {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(r);
        return LoopbackHttpReply{.body = ServerHarness::Envelope(200, ServerHarness::OneThing("t1", "blue")),
                                 .contentType = "application/json"};
    });
    Start();
    Queue(Get("things"));
    ASSERT_TRUE(RunUntil([&] { return !m_answers.empty() || !m_errors.empty(); }));

    ASSERT_EQ(m_answers.size(), 1u);
    EXPECT_EQ(m_answers[0]->GetHit<TestThing>("t1")->colour, "blue");
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_seen.size(), 1u);
    // The signature covers exact text, so the hash is checked against the string as it came out of
    // the query and not against a re-encoded table.
    const std::string text = Field(m_seen[0].query, "request_data").value_or("");
    const auto requestData = JsonSerializer::JsonDecode(text);
    ASSERT_TRUE(requestData);
    EXPECT_EQ((*requestData)["args"], JsonValue(JsonTable{{"colour", "any"}}));
    EXPECT_EQ((*requestData)["uri"].AsString(), m_backend.Url("/live/things"));
    EXPECT_EQ(Field(m_seen[0].query, "request_data_hash"), skid::Digest::HmacSha256Base64("key-1", text));
    EXPECT_EQ(Field(m_seen[0].query, "auth_player_id"), "p1");
}

TEST_F(ServerServerTest, APutCarriesItsPayloadAsJson) {
    m_backend.Handle("PUT", "/live/users/p1", [this](const LoopbackHttpRequest& r) {
        std::lock_guard lock(m_mutex);
        m_seen.push_back(r);
        // 203 stands in both the HTTP status and the envelope, and the call still has to end in
        // the answer callback.
        return LoopbackHttpReply{.status = 203,
                                 .body = ServerHarness::Envelope(203, ServerHarness::OneThing("p1"))};
    });
    Start();
    auto request = Get("users");
    request->method = Request::PUT;
    request->uriObject = "p1";
    Queue(request);
    ASSERT_TRUE(RunUntil([&] { return !m_answers.empty() || !m_errors.empty(); }));

    EXPECT_EQ(m_answers.size(), 1u);
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_seen.size(), 1u);
    // The signed data travels in the body here; the player id is all that stays in the query.
    EXPECT_EQ(m_seen[0].query, "auth_player_id=p1");
    EXPECT_EQ(m_seen[0].Header("Content-Type"), "application/json");
    const auto body = JsonSerializer::JsonDecode(m_seen[0].body);
    ASSERT_TRUE(body);
    const std::string text = (*body)["request_data"].AsString();
    EXPECT_EQ((*body)["request_data_hash"].AsString(), skid::Digest::HmacSha256Base64("key-1", text));
}

TEST_F(ServerServerTest, A202IsResentWithTheSameSignatureAfterThePause) {
    // Atomic because the handler runs on the back-end's threads. The first call gets 202, later
    // ones 200.
    std::atomic<int> calls = 0;
    m_backend.Handle("GET", "/live/things", [&](const LoopbackHttpRequest& r) {
        {
            std::lock_guard lock(m_mutex);
            m_seen.push_back(r);
        }
        if (calls++ == 0) return LoopbackHttpReply{.status = 202, .body = ServerHarness::Envelope(202)};
        return LoopbackHttpReply{.body = ServerHarness::Envelope(200, ServerHarness::OneThing("t1"))};
    });
    Start();
    Queue(Get("things"));
    ASSERT_TRUE(RunUntil([&] { return !m_answers.empty() || !m_errors.empty(); }));

    EXPECT_EQ(m_answers.size(), 1u);
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_seen.size(), 2u);
    EXPECT_EQ(Field(m_seen[0].query, "request_data_hash"), Field(m_seen[1].query, "request_data_hash"));
    // Two requests alone would not prove a pause. The engine's clock shows that at least
    // PROCESSING_PAUSE went by in frames before the loop ended.
    EXPECT_GE(m_harness->engine().GetTimeState().unscaledTime, Server::PROCESSING_PAUSE);
}

TEST_F(ServerServerTest, AHungServerEndsAsATransportFailure) {
    m_backend.Handle("GET", "/live/things", [this](const LoopbackHttpRequest&) {
        // No test opens this gate, so the reply is held back and the 300 ms transfer limit has to
        // end the call.
        m_backend.WaitForGate("never");
        return LoopbackHttpReply{};
    });
    Server::Options options;
    options.transferTimeoutMs = 300;  // the caller asked for no response time-out at all
    Start(options);
    Queue(Get("things"));
    ASSERT_TRUE(RunUntil([&] { return !m_answers.empty() || !m_errors.empty(); }));

    ASSERT_EQ(m_errors.size(), 1u);
    // Code 0 marks a call that ended without an HTTP answer.
    EXPECT_EQ(m_errors[0]["code"].AsInt(), 0);
    EXPECT_TRUE(m_answers.empty());
}

}  // namespace
}  // namespace QNServer
