/*
 * Runs the transport against a real HTTP server on the loopback interface and checks what arrives
 * at both ends. A test adds its handlers, starts the server, sends calls and polls on its own
 * thread until the completion has run, under a deadline that ends the test if it does not. Named
 * gates hold a handler back until the test opens them, which fixes the order of events without
 * sleeping. Calls that the transport itself refuses come back through the same completion, with
 * status 0. The last tests work over TLS with a certificate made on the spot.
 */
#include "platform/web/CurlWebTransport.h"

#include "support/LoopbackHttpServer.h"
#include "support/SelfSignedCertificate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skid {
namespace {

using testing::LoopbackHttpReply;
using testing::LoopbackHttpRequest;
using testing::LoopbackHttpServer;

// Generous: only a broken transport comes near it. The outcomes are checked, never the time.
constexpr auto DEADLINE = std::chrono::seconds(20);

// Checks `done` before the clock, so a condition met by the last Poll still counts and one already
// true returns without polling. Wait sleeps for up to 50 ms but wakes early when a socket is
// ready; Poll then does the work and runs the completions. The steady clock ignores changes of the
// system time.
bool PollUntil(CurlWebTransport& transport, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + DEADLINE;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        transport.Wait(50);
        transport.Poll();
    }
    return true;
}

// An empty result means that the completion did not run before the deadline; a failed call still
// gives a response, with status 0. The completion writes to a local of this function, so a
// transport that missed the deadline must not be polled again.
std::optional<WebResponse> Call(CurlWebTransport& transport, WebRequest request) {
    std::optional<WebResponse> answer;
    transport.Send(std::move(request), [&](const WebResponse& r) { answer = r; });
    if (!PollUntil(transport, [&] { return answer.has_value(); })) return std::nullopt;
    return answer;
}

class CurlWebTransportServerTest : public ::testing::Test {
protected:
    void Start() { ASSERT_TRUE(server.Start()) << "no loopback port to listen on"; }

    // Members are destroyed in reverse order, so the transport drops its calls before the server
    // goes away.
    LoopbackHttpServer server;
    CurlWebTransport transport;
};

TEST_F(CurlWebTransportServerTest, AnswerCarriesStatusHeadersAndBody) {
    std::string probe;
    server.Handle("GET", "/live/hello", [&](const LoopbackHttpRequest& r) {
        probe = r.Header("X-Probe") + "|" + r.query;
        return LoopbackHttpReply{.body = "caf\xc3\xa9", .headers = {{"X-Reply", "yes"}}};
    });
    Start();

    // The query has to reach the server as written: `%c3%a9` is neither decoded nor turned into
    // upper case.
    const auto answer =
        Call(transport, {.url = server.Url("/live/hello?a=1&b=%c3%a9"), .headers = {{"X-Probe", "7"}}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "caf\xc3\xa9");
    EXPECT_EQ(answer->error, "OK");
    // Field names are found without regard to case: sent as X-Reply, looked up as x-reply.
    EXPECT_EQ(answer->Header("x-reply"), "yes");
    EXPECT_EQ(answer->Header("content-type"), "text/plain");
    EXPECT_EQ(probe, "7|a=1&b=%c3%a9");
}

TEST_F(CurlWebTransportServerTest, EachMethodSendsItsBodyAndOnlyTheGivenContentType) {
    const char* methods[] = {"GET", "POST", "PUT", "DELETE"};
    for (const char* method : methods) {
        // The echo joins method, content type and body with bars, so "POST||raw" shows a body that
        // arrived with no content type.
        server.Handle(method, "/echo", [](const LoopbackHttpRequest& r) {
            return LoopbackHttpReply{.body = r.method + "|" + r.Header("Content-Type") + "|" + r.body};
        });
    }
    Start();

    const struct {
        WebMethod method;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* want;
    } cases[] = {
        {WebMethod::GET, "", {}, "GET||"},
        {WebMethod::POST,
         "{\"a\":1}",
         {{"Content-Type", "application/json"}},
         "POST|application/json|{\"a\":1}"},
        {WebMethod::POST, "raw", {}, "POST||raw"},  // no form type made up for it
        {WebMethod::POST, "", {}, "POST||"},
        {WebMethod::PUT,
         "{\"b\":2}",
         {{"Content-Type", "application/json"}},
         "PUT|application/json|{\"b\":2}"},
        {WebMethod::DELETE,
         "{\"c\":3}",
         {{"Content-Type", "application/json"}},
         "DELETE|application/json|{\"c\":3}"},
        {WebMethod::DELETE, "", {}, "DELETE||"},
        // Past curl's 1 KiB "Expect: 100-continue" threshold.
        {WebMethod::POST, std::string(5000, 'x'), {}, nullptr},
    };
    // One transport serves all the cases in turn, so the method, body or headers of one call must
    // not carry over into the next.
    for (const auto& c : cases) {
        const auto answer =
            Call(transport,
                 {.method = c.method, .url = server.Url("/echo"), .body = c.body, .headers = c.headers});
        ASSERT_TRUE(answer) << WebMethodName(c.method);
        EXPECT_EQ(answer->status, 200) << WebMethodName(c.method);
        // A null `want` marks the long body, whose expected echo is built from the case itself:
        // "POST||" and 5000 letters.
        EXPECT_EQ(answer->body, c.want ? std::string(c.want) : "POST||" + c.body) << WebMethodName(c.method);
    }
}

// A 503 is an answer and not a transport failure, so the body is kept and the error text stays
// "OK".
TEST_F(CurlWebTransportServerTest, AnErrorStatusKeepsItsBody) {
    server.Handle("GET", "/live/users", [](const LoopbackHttpRequest&) {
        return LoopbackHttpReply{
            .status = 503, .body = "{\"message\":\"maintenance\"}", .contentType = "application/json"};
    });
    Start();

    const auto answer = Call(transport, {.url = server.Url("/live/users")});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 503);
    EXPECT_EQ(answer->body, "{\"message\":\"maintenance\"}");
    EXPECT_EQ(answer->error, "OK");
}

TEST_F(CurlWebTransportServerTest, ARefusedConnectionIsStatusZero) {
    Start();
    // The URL is taken while the server is running, to get a port that has no listener once Stop
    // returns.
    const std::string url = server.Url("/live/users");
    server.Stop();  // the port is closed now

    const auto answer = Call(transport, {.url = url});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_NE(answer->error, "OK");
    EXPECT_FALSE(answer->error.empty());
}

TEST_F(CurlWebTransportServerTest, AServerThatHangsEndsAsATransportFailureAtTheTimeOut) {
    // Nothing in this test opens the gate "never", so no answer comes while the call is running.
    // The limit of 1000 ms is far below the 20 s that PollUntil allows, so the end has to come
    // from the transport.
    server.Handle("GET", "/hang", [&](const LoopbackHttpRequest&) {
        server.WaitForGate("never");
        return LoopbackHttpReply{.body = "too late"};
    });
    Start();

    const auto answer = Call(transport, {.url = server.Url("/hang"), .transferTimeoutMs = 1000});
    ASSERT_TRUE(answer) << "the transfer time-out did not end the call";
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_NE(answer->error.find("timed out"), std::string::npos) << answer->error;
}

TEST_F(CurlWebTransportServerTest, AnAnswerOverTheSizeLimitIsRefused) {
    constexpr size_t LIMIT = 1000;
    // The limit is inclusive: 1000 bytes pass and 1001 do not. An announced length can be refused
    // up front; a chunked reply announces none, so its 5000 bytes are stopped as they are counted.
    // The 50000 equal letters would pack very small, so if they travel compressed only a count of
    // the expanded bytes catches them.
    const struct {
        const char* path;
        size_t bytes;
        bool chunked;
        const char* contentType;
        long want;
    } cases[] = {
        {"/exact", LIMIT, false, "application/octet-stream", 200},
        {"/announced", LIMIT + 1, false, "application/octet-stream", 0},
        {"/streamed", LIMIT * 5, true, "application/octet-stream", 0},
        {"/exact-streamed", LIMIT, true, "application/octet-stream", 200},
        // Text may travel compressed; the limit is on what it expands to.
        {"/compressible", LIMIT * 50, false, "text/plain", 0},
    };
    for (const auto& c : cases) {
        server.Handle("GET", c.path, [c](const LoopbackHttpRequest&) {
            return LoopbackHttpReply{
                .body = std::string(c.bytes, 'z'), .contentType = c.contentType, .chunked = c.chunked};
        });
    }
    Start();

    for (const auto& c : cases) {
        const auto answer = Call(transport, {.url = server.Url(c.path), .maxResponseBytes = LIMIT});
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.want) << c.path << ": " << answer->error;
        if (c.want == 0) {
            EXPECT_TRUE(answer->body.empty()) << c.path;
            // The announced and the counted overrun must give the same text, which the transport
            // writes itself.
            EXPECT_NE(answer->error.find("larger than 1000 bytes"), std::string::npos)
                << c.path << ": " << answer->error;
        } else {
            EXPECT_EQ(answer->body.size(), c.bytes) << c.path;
        }
    }
}

TEST_F(CurlWebTransportServerTest, ARedirectIsTheAnswerAndIsNotFollowed) {
    int followed = 0;
    server.Handle("GET", "/live/users", [&](const LoopbackHttpRequest&) {
        return LoopbackHttpReply{.status = 302, .body = "moved", .headers = {{"Location", "/test/users"}}};
    });
    // The redirect target exists and would answer, so following the redirect would show up as
    // status 200 and a visit counted here.
    server.Handle("GET", "/test/users", [&](const LoopbackHttpRequest&) {
        ++followed;
        return LoopbackHttpReply{.body = "followed"};
    });
    Start();

    const auto answer = Call(transport, {.url = server.Url("/live/users")});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 302);
    EXPECT_EQ(answer->body, "moved");
    EXPECT_EQ(answer->Header("Location"), "/test/users");
    EXPECT_EQ(followed, 0);
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(CurlWebTransportServerTest, PlainHttpOffLoopbackIsRefusedWithoutAConnection) {
    server.Handle("GET", "/live/users",
                  [](const LoopbackHttpRequest&) { return LoopbackHttpReply{.body = "sent"}; });
    Start();

    // 0.0.0.0 would reach this very server on Linux: only the rule keeps the call from going.
    const auto answer =
        Call(transport, {.url = "http://0.0.0.0:" + std::to_string(server.Port()) + "/live/users"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 0);
    EXPECT_TRUE(answer->body.empty());
    EXPECT_NE(answer->error.find("loopback"), std::string::npos) << answer->error;
    // A count of 0 shows that the call was stopped before a request went out, and did not merely
    // fail afterwards.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CurlWebTransportServerTest, CompletionsRunOnThePollingThreadInTheOrderCallsComplete) {
    for (const char* path : {"/slow", "/fast"}) {
        // The path is copied into a string so that the comparison below is of text and not of
        // pointers.
        server.Handle("GET", path, [&, path = std::string(path)](const LoopbackHttpRequest&) {
            if (path == "/slow") server.WaitForGate("slow");
            return LoopbackHttpReply{.body = path};
        });
    }
    Start();

    std::vector<std::string> order;
    bool onThisThread = true;
    const auto me = std::this_thread::get_id();
    // A failure is recorded with its error text, so an unexpected one is visible in the compared
    // list. Each Send gets its own copy of this lambda, but the copies refer to the same locals.
    auto record = [&](const WebResponse& r) {
        order.push_back(r.status == 0 ? "failed: " + r.error : r.body);
        onThisThread = onThisThread && std::this_thread::get_id() == me;
    };
    // The slow call is sent first and held at its gate, so "/fast" can lead the list only if
    // completion, not sending, sets the order.
    transport.Send({.url = server.Url("/slow")}, record);
    transport.Send({.url = server.Url("/fast")}, record);
    // Both are still counted, as Send runs no completion itself.
    EXPECT_EQ(transport.Pending(), 2u);

    ASSERT_TRUE(PollUntil(transport, [&] { return !order.empty(); }));
    EXPECT_EQ(order, std::vector<std::string>{"/fast"});
    server.Open("slow");
    ASSERT_TRUE(PollUntil(transport, [&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/fast", "/slow"}));
    EXPECT_TRUE(onThisThread);
    EXPECT_EQ(transport.Pending(), 0u);
}

TEST_F(CurlWebTransportServerTest, ACancelledCallNeverCompletes) {
    server.Handle("GET", "/slow", [&](const LoopbackHttpRequest&) {
        server.WaitForGate("slow");
        return LoopbackHttpReply{.body = "slow"};
    });
    server.Handle("GET", "/fast",
                  [](const LoopbackHttpRequest&) { return LoopbackHttpReply{.body = "fast"}; });
    Start();

    bool cancelledRan = false;
    const WebRequestId slow =
        transport.Send({.url = server.Url("/slow")}, [&](const WebResponse&) { cancelledRan = true; });
    // One Poll lets curl start the call, so that it is cancelled while in flight and not merely
    // queued.
    transport.Poll();
    transport.Cancel(slow);
    EXPECT_EQ(transport.Pending(), 0u);
    // The held reply is let go, and the next call polls the same transport to its own end, which
    // gives a stray completion the chance to show itself.
    server.Open("slow");

    const auto fast = Call(transport, {.url = server.Url("/fast")});
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->body, "fast");
    EXPECT_FALSE(cancelledRan);

    // A completion may cancel one that completed in the same poll.
    std::vector<std::string> order;
    // Captured by reference, because the first completion is made before this id is known. Both
    // URLs are plain http off loopback, so they are refused without a connection and are ready
    // together. The single Poll takes both as one batch, runs "a", and its Cancel removes "b"
    // before its turn.
    WebRequestId second = IWebTransport::NO_REQUEST;
    transport.Send({.url = "http://example.com/a"}, [&](const WebResponse&) {
        order.push_back("a");
        transport.Cancel(second);
    });
    second =
        transport.Send({.url = "http://example.com/b"}, [&](const WebResponse&) { order.push_back("b"); });
    transport.Poll();
    EXPECT_EQ(order, std::vector<std::string>{"a"});
}

class CurlWebTransportTlsTest : public ::testing::Test {
protected:
    // A server with a fresh self-signed certificate for `subjectAltName`; skips without TLS.
    std::unique_ptr<LoopbackHttpServer> StartTlsServer(const std::string& name,
                                                       const std::string& subjectAltName,
                                                       std::string& certFile) {
        // A null result covers both a certificate and a server that could not be made. The skip is
        // left to the test body, because GTEST_SKIP returns without a value and cannot be used in
        // a function that has to return one.
        auto made = testing::SelfSignedCertificate::Make(dir.Path(), name, subjectAltName);
        if (!made) return nullptr;
        certFile = made->certFile;
        auto server = std::make_unique<LoopbackHttpServer>(made->certFile, made->keyFile);
        server->Handle("GET", "/live/users",
                       [](const LoopbackHttpRequest&) { return LoopbackHttpReply{.body = "secure"}; });
        if (!server->Start()) return nullptr;
        return server;
    }

    // As a fixture member it outlives the servers and transports made in a test body, which are
    // given files from it.
    testing::TempDir dir;
};

TEST_F(CurlWebTransportTlsTest, AnUnknownAuthorityIsRefusedAndTheSameOneAsCaFileIsTrusted) {
    std::string certFile;
    auto server = StartTlsServer("loopback", "IP:127.0.0.1", certFile);
    if (!server)
        GTEST_SKIP() << "no TLS: the test certificate or the https server could not be made (see the log)";

    CurlWebTransport untrusting;
    const auto refused = Call(untrusting, {.url = server->Url("/live/users")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 0);
    EXPECT_TRUE(refused->body.empty());
    EXPECT_NE(refused->error.find("certificate"), std::string::npos) << refused->error;

    CurlWebTransport trusting(CurlWebTransport::Options{.caFile = certFile});
    const auto accepted = Call(trusting, {.url = server->Url("/live/users")});
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200) << accepted->error;
    EXPECT_EQ(accepted->body, "secure");
}

// The authority is trusted here, so the host check alone can refuse the call: the certificate is
// for elsewhere.test, while the URL says 127.0.0.1.
TEST_F(CurlWebTransportTlsTest, ATrustedCertificateForAnotherHostIsRefused) {
    std::string certFile;
    auto server = StartTlsServer("elsewhere", "DNS:elsewhere.test", certFile);
    if (!server)
        GTEST_SKIP() << "no TLS: the test certificate or the https server could not be made (see the log)";

    CurlWebTransport trusting(CurlWebTransport::Options{.caFile = certFile});
    const auto refused = Call(trusting, {.url = server->Url("/live/users")});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 0);
    EXPECT_NE(refused->error.find("127.0.0.1"), std::string::npos) << refused->error;
}

}  // namespace
}  // namespace skid
