/*
 * Checks the request queue of Server, its cache, signing, environments and control codes against a
 * scripted transport, with time moved by hand. A typical test stores a player, scripts the
 * answers, starts the server, queues calls through Queue and runs frames with Seconds; the
 * callbacks then fill a Heard that the test reads. The identity must be stored before Start when
 * the server is to begin with it. The queue sends on a half-second tick, which is why the waits
 * are 0.5 s or longer wherever a request is expected. AnswerDecoder and DecodedAnswer, which turn
 * reply bodies into answers, are also tested directly.
 */
#include "server/Server.h"

#include "core/json/JsonSerializer.h"
#include "platform/codec/Digest.h"
#include "platform/time/Time.h"
#include "platform/web/QueryString.h"
#include "server/ResponseObjectHandler.h"
#include "support/ScriptedWebTransport.h"
#include "support/ServerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace QNServer {
namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::WebMethod;
using skid::testing::ScriptedWebTransport;
using testing::ServerHarness;
using testing::TestThing;

// Stamped on each request from MakeRequest. The time is part of the signed text, so a fixed value
// lets the tests spell out that text and its hash in full.
constexpr int64_t REQUEST_TIME = 1'766'000'000'000;
// A negative response time-out means that the caller sets none. The limits of the transport still
// apply.
constexpr float NO_TIMEOUT = -1.0f;

// What one caller heard.
struct Heard {
    // Counts calls of the success callback, while cache counts stale answers handed over ahead of
    // a new request. An answer fresh enough to end the call counts in finished, even when it came
    // from the cache.
    int finished = 0;
    int cache = 0;
    std::vector<JsonValue> errors;
    std::vector<std::shared_ptr<ResponseObjectHandler>> answers;
};

// The endpoint and uriObject become successive path segments, with uriObject escaped: "users" and
// "p 1" give ".../users/p%201". Left empty, uriObject adds no segment.
std::shared_ptr<Request> MakeRequest(const std::string& method, const std::string& endpoint,
                                     JsonTable args = {}, const std::string& uriObject = "") {
    auto request = std::make_shared<Request>();
    request->method = method;
    request->endpoint = endpoint;
    request->uriObject = uriObject;
    request->requestData.args = std::move(args);
    request->requestData.time = REQUEST_TIME;
    return request;
}

// Returns the key under which the server files the call; identical calls get the same key. The
// callbacks hold heard by reference, so it has to live through each frame that may still deliver
// to it.
std::string Queue(Server& server, std::shared_ptr<Request> request, Heard& heard, int64_t cacheTimeout = 0,
                  float responseTimeout = NO_TIMEOUT, const std::string& group = "group") {
    return server.AddRequest(
        std::move(request), group, [&heard](const JsonTable& error) { heard.errors.emplace_back(error); },
        [&heard](const std::shared_ptr<ResponseObjectHandler>& answer) {
            // An answer handed over as stale goes to the other callback and is only counted there,
            // so answers holds one entry for each finished call.
            ++heard.finished;
            heard.answers.push_back(answer);
        },
        [&heard](const std::shared_ptr<ResponseObjectHandler>&) { ++heard.cache; }, cacheTimeout,
        responseTimeout);
}

// Reads a field from a whole URL. With no '?' in it, find gives npos, and npos + 1 wraps to 0, so
// the text is parsed from its start. The first entry with the key wins.
std::optional<std::string> QueryField(const std::string& url, const std::string& key) {
    const auto entries = skid::QueryString::Parse(url.substr(url.find('?') + 1));
    if (!entries) return std::nullopt;
    for (const auto& [k, v] : *entries)
        if (k == key) return v;
    return std::nullopt;
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() : m_harness(m_transport) {}

    // Every call answered 200 with one "thing" hit.
    void AnswerEverythingWithAThing() {
        m_transport.SetHandler([](const skid::WebRequest&) {
            return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
                200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1")))};
        });
    }

    // Declared before the harness, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the transport outlives the server that uses it.
    ScriptedWebTransport m_transport;
    ServerHarness m_harness;
};

// Pins the query byte for byte with characters that the encodings treat differently. A space is
// %20 in the path but + in the query, and the path's own % is escaped again inside request_data,
// giving p%25201. The characters ()*-._~ stay as they are, and hex digits are in lower case.
TEST_F(ServerTest, GetCarriesTheSignedPayloadInItsQuery) {
    // The install id holds a two-byte UTF-8 letter and a space, which the query has to write as
    // %c3%a9+x, one escape for each byte.
    m_harness.SetStoredPlayer("p 1", "key-1", "\xc3\xa9 x");
    m_harness.preferences().SetString(AuthDetails::AUTH_RESOURCE_VARIANT, "()*-._~");
    Server& server = m_harness.Start();
    Heard heard;
    Queue(server, MakeRequest("GET", "users", JsonTable{{"q", "a b"}}, "p 1"), heard);
    // Just long enough for the first send, which falls on the tick at 0.5 s.
    m_harness.Seconds(0.5);

    ASSERT_EQ(m_transport.Requests().size(), 1u);
    const std::string text =
        R"({"args":{"q":"a b"}, "time":1766000000000, "uri":"https://live.example.test/users/p%201"})";
    // HMAC-SHA256 keyed with the creation key over that text, in Base64 (worked out with openssl).
    EXPECT_EQ(skid::Digest::HmacSha256Base64("key-1", text), "Rpt5WWv8f4dolkrIAXYkwmVHupvosRwDjBlso+nAGnU=");
    // The signature goes in after the Base64 step, so its own + and = must be escaped too:
    // "...+nAGnU=" becomes "...%2bnAGnU%3d". A bare + would be read back as a space and the hash
    // would no longer match.
    EXPECT_EQ(m_transport.Requests()[0].url,
              "https://live.example.test/users/p%201?install_id=%c3%a9+x&game_id=zelvoro"
              "&game_edition_id=android&game_edition_version=1.1.1&auth_resource_variant=()*-._~&utc_offset=0"
              "&request_data=%7b%22args%22%3a%7b%22q%22%3a%22a+b%22%7d%2c+%22time%22%3a1766000000000%2c+"
              "%22uri%22%3a%22https%3a%2f%2flive.example.test%2fusers%2fp%25201%22%7d"
              "&request_data_hash=Rpt5WWv8f4dolkrIAXYkwmVHupvosRwDjBlso%2bnAGnU%3d&auth_player_id=p+1");
    EXPECT_TRUE(m_transport.Requests()[0].body.empty());
}

// For a PUT the fields that a GET puts in its query move into a JSON body. The player id appears
// twice: escaped as p%261 in the URL and plain as p&1 in the body.
TEST_F(ServerTest, PostCarriesThePayloadAsJsonAndOnlyThePlayerIdInItsQuery) {
    m_harness.SetStoredPlayer("p&1", "key-1");
    Server& server = m_harness.Start();
    Heard heard;
    auto request = MakeRequest("PUT", "users", JsonTable{{"n", 1}}, "p&1");
    request->unAuthPayload.Set("locale", "en");
    // unAuthPayload is laid over the standard fields. A name already there keeps its place and
    // takes the new value, so game_id stays second in the body, while the new name locale goes to
    // the end.
    request->unAuthPayload.Set("game_id", "overridden");
    // The queue key: HMAC-SHA256 keyed with the URL over the arguments' text, in Base64 (openssl).
    EXPECT_EQ(Queue(server, request, heard), "/UrUh1DM+hWN5nynJ5voh13kZ31JnS8mPZ7O76/yM9k=");
    m_harness.Seconds(0.5);

    ASSERT_EQ(m_transport.Requests().size(), 1u);
    const skid::WebRequest& sent = m_transport.Requests()[0];
    EXPECT_EQ(sent.method, WebMethod::PUT);
    EXPECT_EQ(sent.url, "https://live.example.test/users/p%261?auth_player_id=p%261");
    // The signature is made over this plain text. In the body the same text is a JSON string, so
    // its quotes appear escaped, and a receiver has to unescape it before checking the hash.
    const std::string text =
        R"({"args":{"n":1}, "time":1766000000000, "uri":"https://live.example.test/users/p%261"})";
    const std::string hash = skid::Digest::HmacSha256Base64("key-1", text);
    EXPECT_EQ(sent.body, R"({"install_id":"install-1", "game_id":"overridden", "game_edition_id":"android", )"
                         R"("game_edition_version":"1.1.1", "auth_resource_variant":"", "utc_offset":0, )"
                         R"("request_data":"{\"args\":{\"n\":1}, \"time\":1766000000000, \"uri\":)"
                         R"(\"https://live.example.test/users/p%261\"}", "request_data_hash":")" +
                             hash + R"(", "auth_player_id":"p&1", "locale":"en"})");
    ASSERT_EQ(sent.headers.size(), 1u);
    EXPECT_EQ(sent.headers[0], (std::pair<std::string, std::string>{"Content-Type", "application/json"}));
    // Every call is bounded, whatever its caller asked for.
    EXPECT_EQ(sent.connectTimeoutMs, 10'000);
    EXPECT_EQ(sent.transferTimeoutMs, 30'000);
}

// Covers the two halves of the identity separately. A call without a player id waits in the queue
// unless forceDoRequest is set, which lets the call that creates the player go out; without a
// creation key it carries no hash.
TEST_F(ServerTest, WithoutACreationKeyTheCallIsUnsignedAndWithoutAPlayerIdItIsNotSent) {
    Server& server = m_harness.Start();
    EXPECT_FALSE(server.GetAuthDetails().authInstallId.empty());  // a fresh install gets one at once
    Heard waiting, forced;
    Queue(server, MakeRequest("GET", "things"), waiting);
    auto create = MakeRequest("POST", "users");
    create->forceDoRequest = true;
    Queue(server, create, forced);
    // Ten ticks' worth of time, so a waiting call that was merely late would show up as a second
    // request.
    m_harness.Seconds(5);

    ASSERT_EQ(m_transport.Requests().size(), 1u);
    // With no player there is no auth_player_id to add, so the URL ends without a query.
    EXPECT_EQ(m_transport.Requests()[0].url, "https://live.example.test/users");
    EXPECT_EQ(m_transport.Requests()[0].body.find("request_data_hash"), std::string::npos);
    // The waiting caller hears nothing at all, neither an answer nor an error. It stays queued
    // until a player exists.
    EXPECT_EQ(waiting.finished + waiting.cache + static_cast<int>(waiting.errors.size()), 0);
}

// Three callers lead to two requests: the first two calls agree in method, URL and arguments and
// share a key, while the third differs in a single argument value.
TEST_F(ServerTest, IdenticalCallsShareOneRequestAndOneAnswer) {
    m_harness.SetStoredPlayer("p1", "key-1");
    AnswerEverythingWithAThing();
    Server& server = m_harness.Start();
    Heard first, second, other;
    const std::string key = Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 1}}), first);
    EXPECT_EQ(Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 1}}), second), key);
    Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 2}}), other);
    m_harness.Seconds(1);

    EXPECT_EQ(m_transport.Requests().size(), 2u);
    ASSERT_EQ(first.finished, 1);
    ASSERT_EQ(second.finished, 1);
    // Pointer equality: both callers get the very same handler object, so a change made through
    // one is seen by the other.
    EXPECT_EQ(first.answers[0], second.answers[0]);
    // The two replies carry the same record id, yet each request gets a handler of its own.
    EXPECT_NE(first.answers[0], other.answers[0]);
    EXPECT_EQ(first.answers[0]->GetHit<TestThing>("t1")->colour, "red");
    // The answer's records are the cache's.
    EXPECT_EQ(server.GetObjectFromCache<TestThing>("t1"), first.answers[0]->GetHit<TestThing>("t1"));
    // Removal is by record id and takes effect on the cache at once, without a frame.
    server.RemoveServerObject("t1");
    EXPECT_EQ(server.GetObjectFromCache("t1"), nullptr);
}

// Walks one call through the three states of the cache. With nothing kept it is sent; with an
// answer younger than the time-out it finishes without sending; with an older one it gets that
// answer through the cache callback and is sent as well.
TEST_F(ServerTest, TheCacheAnswersWhileFreshAndHandsTheStaleAnswerOverBeforeSending) {
    m_harness.SetStoredPlayer("p1", "key-1");
    AnswerEverythingWithAThing();
    Server& server = m_harness.Start();
    Heard first;
    Queue(server, MakeRequest("GET", "things"), first);
    m_harness.Seconds(1);
    ASSERT_EQ(first.finished, 1);

    Heard fresh;
    // The cache time-out is in milliseconds, so an answer up to a minute old will do. No frame
    // runs before the next check: the callback has to fire inside AddRequest.
    Queue(server, MakeRequest("GET", "things"), fresh, 60'000);
    EXPECT_EQ(fresh.finished, 1);  // at once, from the cache
    m_harness.Seconds(1);
    EXPECT_EQ(m_transport.Requests().size(), 1u);

    // The wall clock decides the age of an answer. 61 000 ms is just past the limit of 60 000, so
    // the same call now finds a stale answer.
    m_harness.wall().Advance(61'000);
    Heard stale;
    Queue(server, MakeRequest("GET", "things"), stale, 60'000);
    EXPECT_EQ(stale.cache, 1);
    // The stale answer does not end the call. That comes with the new reply, so this caller is
    // called twice in all.
    EXPECT_EQ(stale.finished, 0);
    m_harness.Seconds(1);
    EXPECT_EQ(m_transport.Requests().size(), 2u);
    EXPECT_EQ(stale.finished, 1);
}

// The first call is answered with the control code, every later one with success; a second call is
// queued once the code has been handled.
struct ControlCase {
    // Given as the HTTP status of the first reply.
    long code;
    size_t sentBy29s;  // calls that left the device 29 s after the code
    // The two counts lie on either side of the 30 s pause, which tells a paused queue from one
    // that goes on at once and from one that stops.
    size_t sentBy31s;
    const char* baseAfter;
    // Read only for the rows in which a resend happens; for the stopped ones the value has no
    // effect.
    bool sameSignature;  // on the first call's resend
    // Whether the queue is still stopped at the end. It is false for 202, since that pause has run
    // out by then.
    bool stopped;
    int popups;
};

// Counts the server's calls to its delegate and registers one more record type, so a test can see
// that the registration reached the factory.
class RecordingDelegate final : public Server::IDelegate {
public:
    void RegisterServerObjects(ServerObjectFactory& factory) override {
        ++registrations;
        factory.RegisterType<TestThing>("other_thing");
    }
    void ShowForceUpgradePopUp() override { ++popups; }
    int registrations = 0;
    int popups = 0;
};

// A 202 pauses the queue for 30 s and then sends the same call again. A 421 moves to the TEST
// address and resends without the pause. The other four stop the queue, and 426 also asks the
// delegate for the upgrade pop-up. No code here is reported to the caller as an error.
TEST(ServerControlCodes, EachCodeActsOnTheQueueAsTheServerAsks) {
    const ControlCase cases[] = {
        {202, 1, 3, ServerHarness::LIVE, true, false, 0}, {421, 3, 3, ServerHarness::TEST, false, false, 0},
        {423, 1, 1, ServerHarness::LIVE, false, true, 0}, {426, 1, 1, ServerHarness::LIVE, false, true, 1},
        {428, 1, 1, ServerHarness::LIVE, false, true, 0}, {503, 1, 1, ServerHarness::LIVE, false, true, 0},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Each case gets a new transport and harness, since a 421 is saved in the harness's
        // preferences and would otherwise move the start of the cases after it.
        ScriptedWebTransport transport;
        ServerHarness harness(transport);
        harness.SetStoredPlayer("p1", "key-1");
        int calls = 0;
        transport.SetHandler([&](const skid::WebRequest&) {
            // The envelope says 200 even in the control reply, so it is the HTTP status that has
            // to trigger the reaction.
            const bool first = calls++ == 0;
            return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
                first ? c.code : 200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1")))};
        });
        RecordingDelegate del;
        Server& server = harness.Start(&del);
        Heard a, b;
        const std::string keyA = Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 1}}), a);
        // The call goes out at 0.5 s and its code is handled before this returns, so the pause or
        // the stop is already in force when b is queued.
        harness.Seconds(0.6);
        ASSERT_EQ(transport.Requests().size(), 1u);
        Queue(server, MakeRequest("GET", "things", JsonTable{{"b", 1}}), b);

        // The clock now stands at 29.6 s. A pause begun at about 0.5 s ends at about 30.5 s, so a
        // 202 must still show one request here and all three at 31.6 s.
        harness.Seconds(29);
        EXPECT_EQ(transport.Requests().size(), c.sentBy29s);
        harness.Seconds(2);
        EXPECT_EQ(transport.Requests().size(), c.sentBy31s);
        EXPECT_EQ(server.GetBaseURI(), c.baseAfter);
        EXPECT_EQ(server.IsQueueStopped(), c.stopped);
        EXPECT_EQ(del.popups, c.popups);
        EXPECT_EQ(a.errors.size(), 0u);
        if (c.sentBy31s > 1) {
            EXPECT_EQ(a.finished, 1);
            EXPECT_EQ(b.finished, 1);
            const auto& requests = transport.Requests();
            // Starts at the second request, because the first is the original call. The rest are
            // the resend and b; the argument name tells them apart, so their order does not
            // matter.
            const auto resent =
                std::find_if(requests.begin() + 1, requests.end(), [](const skid::WebRequest& r) {
                    return QueryField(r.url, "request_data")->find("\"a\"") != std::string::npos;
                });
            ASSERT_NE(resent, requests.end());
            // The signed text contains the full uri. After a 202 the address is unchanged and so
            // is the hash; after a 421 the uri starts with the TEST address and the call has to be
            // signed again.
            EXPECT_EQ(*QueryField(resent->url, "request_data_hash") ==
                          *QueryField(requests[0].url, "request_data_hash"),
                      c.sameSignature);
            // Whatever was sent is signed over the text that went with it.
            EXPECT_EQ(*QueryField(resent->url, "request_data_hash"),
                      skid::Digest::HmacSha256Base64("key-1", *QueryField(resent->url, "request_data")));
        } else {
            // With the queue stopped neither call ends, not even with an error.
            EXPECT_EQ(a.finished + b.finished, 0);
            if (c.code == 428 || c.code == 503) {
                // The call that met the code stays in the queue, marked for sending again. For 423
                // and 426 the status is not checked.
                EXPECT_EQ(server.GetQueueItem(keyA)->status, QueueStatus::REPEAT);
            }
        }
        // The environment is saved only when it moves in effect: after a 421 the stored value is
        // UAT, after the others it reads LIVE.
        EXPECT_EQ(harness.preferences().GetInt(Server::ENVIRONMENT_KEY),
                  c.code == 421 ? Server::UAT : Server::LIVE);
    }
}

// Answers each call by its "request_data" args: {"a": ...} with the first status, {"b": ...} with
// the second, both within the same poll.
void AnswerAAndB(ScriptedWebTransport& transport, long forA, long forB) {
    // The two codes are captured by value, because the handler runs long after this function has
    // returned.
    transport.SetHandler([forA, forB](const skid::WebRequest& r) {
        // The search includes both quotes, so "a" is found as an argument name while "args",
        // present in each request, does not match.
        const bool isA = QueryField(r.url, "request_data")->find("\"a\"") != std::string::npos;
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
            isA ? forA : forB, ServerHarness::Envelope(200, ServerHarness::OneThing("t1")))};
    });
}

// Both calls leave on the same tick. The 202 starts a pause that would end by itself, and the 503
// then stops the queue for good; when the pause runs out it must not start the queue again.
TEST_F(ServerTest, AStopInFlightCancelsThePendingUnpause) {
    m_harness.SetStoredPlayer("p1", "key-1");
    AnswerAAndB(m_transport, 202, 503);
    Server& server = m_harness.Start();
    Heard a, b;
    const std::string keyA = Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 1}}), a);
    const std::string keyB = Queue(server, MakeRequest("GET", "things", JsonTable{{"b", 1}}), b);
    // Twice the length of the pause, so an unpause left behind would have sent both calls again.
    m_harness.Seconds(60);

    EXPECT_EQ(m_transport.Requests().size(), 2u);
    EXPECT_TRUE(server.IsQueueStopped());
    // Both are kept for sending: the 503 answered while the 202 had already paused the queue.
    EXPECT_EQ(server.GetQueueItem(keyA)->status, QueueStatus::REPEAT);
    EXPECT_EQ(server.GetQueueItem(keyB)->status, QueueStatus::REPEAT);
}

// Both calls were sent to LIVE and both come back with 421. Only the first answer may move the
// environment; if the second moved it too, the server would step past UAT.
TEST_F(ServerTest, TwoCallsRedirectedTogetherMoveTheEnvironmentOnce) {
    m_harness.SetStoredPlayer("p1", "key-1");
    int calls = 0;
    m_transport.SetHandler([&](const skid::WebRequest&) {
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
            calls++ < 2 ? 421 : 200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1")))};
    });
    Server& server = m_harness.Start();
    Heard a, b;
    Queue(server, MakeRequest("GET", "things", JsonTable{{"a", 1}}), a);
    Queue(server, MakeRequest("GET", "things", JsonTable{{"b", 1}}), b);
    m_harness.Seconds(2);

    EXPECT_EQ(server.GetEnvironment(), Server::UAT);
    EXPECT_EQ(a.finished + b.finished, 2);
    ASSERT_EQ(m_transport.Requests().size(), 4u);
    // Both resends must go to the new address, including the one whose redirect did not cause the
    // move.
    EXPECT_EQ(m_transport.CountTo(std::string(ServerHarness::TEST) + "things"), 2u);

    // The next run starts where this one was sent.
    m_harness.Stop();
    EXPECT_EQ(m_harness.Start().GetBaseURI(), ServerHarness::TEST);
}

// Starting from STAGING there is no further environment to go to, so the 421 is treated as an
// ordinary failure: one request, no resend and an error for the caller.
TEST_F(ServerTest, ARedirectWithNoEnvironmentLeftIsAnError) {
    m_harness.SetStoredPlayer("p1", "key-1");
    // Written before Start, because the server reads its saved environment when it starts.
    m_harness.preferences().SetInt(Server::ENVIRONMENT_KEY, Server::STAGING);
    m_transport.SetHandler([](const skid::WebRequest&) {
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(421, "")};
    });
    Server& server = m_harness.Start();
    EXPECT_EQ(server.GetBaseURI(), ServerHarness::TEST);
    Heard heard;
    Queue(server, MakeRequest("GET", "things"), heard);
    m_harness.Seconds(5);

    EXPECT_EQ(m_transport.Requests().size(), 1u);
    ASSERT_EQ(heard.errors.size(), 1u);
    // The reply has no readable envelope, so the code in the error is the HTTP status.
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), 421);
}

// An answer whose extra_data has freeze_requests set stops further sending. Calls that ignore the
// flag still go out, and the cache still serves the rest.
TEST_F(ServerTest, AFreezeHoldsEveryCallThatDoesNotIgnoreIt) {
    m_harness.SetStoredPlayer("p1", "key-1");
    JsonTable frozen = ServerHarness::OneThing("t1");
    frozen.Set("extra_data", JsonTable{{"freeze_requests", true}});
    // The handler gives the freezing answer to each call. The call that ignores the flag therefore
    // gets it as well and still has to finish.
    m_transport.SetHandler([&](const skid::WebRequest&) {
        return ScriptedWebTransport::ScriptedAnswer{
            ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, frozen))};
    });
    Server& server = m_harness.Start();
    Heard freezing;
    Queue(server, MakeRequest("GET", "things"), freezing);
    m_harness.Seconds(1);
    EXPECT_TRUE(server.GetRequestsFrozen());
    EXPECT_EQ(m_harness.preferences().GetInt(AuthDetails::FREEZE_REQUESTS), 1);  // saved at once
    // The call that brought the freeze does not finish; its caller hears nothing of the answer.
    EXPECT_EQ(freezing.finished, 0);

    Heard held, ignoring;
    Queue(server, MakeRequest("GET", "others"), held);
    auto ignores = MakeRequest("GET", "users");
    ignores->ignoreFrozenRequestsFlag = true;
    Queue(server, ignores, ignoring);
    m_harness.Seconds(1);
    // The freezing call and the ignoring one. The held call is in the queue but has not left.
    EXPECT_EQ(m_transport.Requests().size(), 2u);
    EXPECT_EQ(m_transport.CountTo(std::string(ServerHarness::LIVE) + "others"), 0u);
    EXPECT_EQ(ignoring.finished, 1);
    EXPECT_EQ(held.finished + held.cache + static_cast<int>(held.errors.size()), 0);

    // Frozen, a cached answer of any age is fresh.
    m_harness.wall().Advance(24 * 3600 * 1000LL);
    Heard cached;
    // The time-out is 1 ms and the answer is a day old, so without the freeze this call would find
    // it stale and need a request.
    Queue(server, MakeRequest("GET", "users"), cached, 1);
    EXPECT_EQ(cached.finished, 1);
}

// The response time-out counts from sending and not from queuing. Queued at 0 s and sent at 0.5 s
// with a limit of 2 s, the call ends at 2.5 s; the checks at 2.4 s and 2.6 s sit on either side of
// that.
TEST_F(ServerTest, AResponseTimeoutEndsTheCallAndTheLateAnswerIsIgnored) {
    m_harness.SetStoredPlayer("p1", "key-1");
    // The reply is held back past the time-out and comes in only during the 6 s run further down.
    m_transport.Answer(
        WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
        ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1"))), 300);
    Server& server = m_harness.Start();
    Heard heard;
    const std::string key = Queue(server, MakeRequest("GET", "things"), heard, 0, 2.0f);
    m_harness.Seconds(2.4);  // sent at 0.5 s: the time-out falls at 2.5 s
    EXPECT_TRUE(heard.errors.empty());
    m_harness.Seconds(0.2);
    // The caller is told once, with a code of the server's own, so a time-out can be told from a
    // transport failure, which has code 0.
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), Server::REQUEST_TIMEOUT);
    EXPECT_EQ(heard.errors[0]["status"].AsString(), "Max specified timeout reached");

    m_harness.Seconds(6);
    EXPECT_EQ(m_transport.Pending(), 0u);  // the late answer arrived
    EXPECT_EQ(heard.finished, 0);
    EXPECT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(m_transport.Requests().size(), 1u);
    // The late answer is dropped as a whole: its records do not get into the cache either.
    EXPECT_EQ(server.GetCache().GetObject("t1"), std::nullopt);
    (void)key;
}

// Both limits must travel unchanged from the options to the request. No answer is scripted, so the
// same call also shows how a failure inside the transport is reported.
TEST(ServerTransportTimeouts, AreSettable) {
    ScriptedWebTransport transport;
    Server::Options options = ServerHarness::DefaultOptions();
    options.connectTimeoutMs = 1234;
    options.transferTimeoutMs = 5678;
    ServerHarness harness(transport, options);
    harness.SetStoredPlayer("p1", "key-1");
    Server& server = harness.Start();
    Heard heard;
    Queue(server, MakeRequest("GET", "things"), heard);
    harness.Seconds(1);
    ASSERT_EQ(transport.Requests().size(), 1u);
    EXPECT_EQ(transport.Requests()[0].connectTimeoutMs, 1234);
    EXPECT_EQ(transport.Requests()[0].transferTimeoutMs, 5678);
    // A transport failure reaches the caller as code 0 with the transport's text.
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), 0);
    EXPECT_NE(heard.errors[0]["status"].AsString().find("no scripted answer"), std::string::npos);
}

// A game that is paused with a time scale of 0 still has to send its calls, so the tick must count
// unscaled time. Nothing leaves by 0.4 s, and the call is out at 0.6 s.
TEST_F(ServerTest, TheTickerRunsInRealTimeWhileTheGameIsFrozen) {
    m_harness.SetStoredPlayer("p1", "key-1");
    Server& server = m_harness.Start();
    skid::Time::SetTimeScale(0.0f);
    // Makes sure that the scale reached this harness's engine; otherwise the rest would pass
    // without testing anything.
    ASSERT_EQ(m_harness.engine().GetTimeState().timeScale, 0.0f);
    Heard heard;
    Queue(server, MakeRequest("GET", "things"), heard);
    m_harness.Seconds(0.4);
    EXPECT_EQ(m_transport.Requests().size(), 0u);
    m_harness.Seconds(0.2);
    EXPECT_EQ(m_transport.Requests().size(), 1u);
}

// Replies are decoded on worker threads, so a small one can be ready before a large one that
// arrived earlier. The server has to hold it back and run the callbacks in order of arrival, on
// the main thread.
TEST_F(ServerTest, CallbacksArriveInTheOrderTheAnswersDid) {
    m_harness.SetStoredPlayer("p1", "key-1");
    // The first answer is large, so its decoding ends last.
    JsonTable big;
    JsonTable hits;
    QNCore::JsonList order;
    // 20 000 records with a 40-character value each make the decoding take noticeably longer than
    // that of a single record.
    for (int i = 0; i < 20'000; ++i) {
        const std::string id = "big" + std::to_string(i);
        hits.Set(id,
                 JsonTable{{"object_id", id}, {"object_type", "thing"}, {"colour", std::string(40, 'x')}});
        order.emplace_back(id);
    }
    big.Set("hits", std::move(hits));
    big.Set("order", std::move(order));
    // Built once outside the handler, which holds it by reference, so the large text is not
    // written again for each request.
    const std::string bigBody = ServerHarness::Envelope(200, std::move(big));
    m_transport.SetHandler([&](const skid::WebRequest& r) {
        const bool isBig = QueryField(r.url, "request_data")->find("\"big\"") != std::string::npos;
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
            200, isBig ? bigBody : ServerHarness::Envelope(200, ServerHarness::OneThing("t1")))};
    });
    Server& server = m_harness.Start();
    std::vector<std::string> heard;
    const std::thread::id mainThread = std::this_thread::get_id();
    bool allOnMain = true;
    for (const char* name : {"big", "small1", "small2"}) {
        // The name is the only argument, which gives each call a key of its own and lets the
        // handler recognise the large one. There is no error or cache callback; null is accepted
        // for both.
        server.AddRequest(
            MakeRequest("GET", "things", JsonTable{{name, 1}}), "g", nullptr,
            [&, name](const std::shared_ptr<ResponseObjectHandler>&) {
                heard.push_back(name);
                // Joined with the earlier result, so one callback on another thread is enough to
                // leave it false.
                allOnMain = allOnMain && std::this_thread::get_id() == mainThread;
            },
            nullptr, 0, NO_TIMEOUT);
    }
    // Frames without waiting for the workers, so the small answers are decoded first.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heard.size() < 3 && std::chrono::steady_clock::now() < giveUp) {
        // Ticks the engine directly, since the harness's own Frames and Seconds would let the
        // workers finish first and hide a wrong order.
        m_harness.engine().Tick(ServerHarness::FRAME_SECONDS);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"big", "small1", "small2"}));
    EXPECT_TRUE(allOnMain);
}

// Submit only hands the work over. WaitIdle has to return before TakeFinished can be expected to
// hold all four answers, and each keeps the ticket it was submitted with. Their order is not
// checked.
TEST(AnswerDecoder, ReadsOnAWorkerAndGivesEveryAnswerBack) {
    AnswerDecoder decoder(2);
    for (uint64_t ticket = 1; ticket <= 4; ++ticket)
        decoder.Submit(ticket, 200, ServerHarness::Envelope(200), "OK");
    ASSERT_TRUE(decoder.WaitIdle(10'000));
    auto finished = decoder.TakeFinished();
    ASSERT_EQ(finished.size(), 4u);
    for (const auto& [ticket, answer] : finished) {
        EXPECT_EQ(answer.form, DecodedAnswer::Form::RESPONSE);
        EXPECT_NE(answer.decodedOn, std::this_thread::get_id());
        // A default thread id stands for no thread at all, so this fails if the field was left
        // unset; the check before it alone would let that pass.
        EXPECT_NE(answer.decodedOn, std::thread::id());
    }
}

// The envelope is JSON whose "response" field is again JSON, but as text, so there are two levels
// at which reading can fail. Each fault gives a form, a code and a message that names the part at
// fault.
TEST(DecodedAnswer, ReadsTheEnvelopeAndNamesEachFault) {
    const struct {
        const char* body;
        DecodedAnswer::Form form;
        // Decode is given 500 as the HTTP status, so 500 here means that the body supplied no
        // usable code. -1 means a readable response without a code in its status. A code written
        // as the text "200" or as 2.5 is refused and not converted.
        int code;
        const char* message;  // contained
    } cases[] = {
        {"not json", DecodedAnswer::Form::UNREADABLE, 500, "not JSON"},
        {"[1]", DecodedAnswer::Form::UNREADABLE, 500, "not a JSON object"},
        {R"({"status": 401, "message": "bad signature"})", DecodedAnswer::Form::OUTER_MESSAGE, 401,
         "bad signature"},
        {R"({"message": "no status"})", DecodedAnswer::Form::OUTER_MESSAGE, 500, "no status"},
        {R"({"response": {"status": {}}})", DecodedAnswer::Form::UNREADABLE, 500, "no \"response\" text"},
        {R"({"response": "[]"})", DecodedAnswer::Form::UNREADABLE, 500, "\"response\" is not a JSON object"},
        {R"({"response": "{"})", DecodedAnswer::Form::UNREADABLE, 500, "\"response\" is not JSON"},
        {R"({"response": "{\"status\": {\"message\": \"m\"}}"})", DecodedAnswer::Form::RESPONSE, -1, "m"},
        {R"({"response": "{}"})", DecodedAnswer::Form::RESPONSE, -1, ""},
        {R"({"response": "{\"status\": {\"code\": \"200\"}}"})", DecodedAnswer::Form::UNREADABLE, 500,
         "code"},
        {R"({"response": "{\"status\": {\"code\": 2.5}}"})", DecodedAnswer::Form::UNREADABLE, 500, "code"},
        {R"({"response": "{\"status\": []}"})", DecodedAnswer::Form::UNREADABLE, 500, "\"status\""},
        {R"({"response": "{\"resources\": []}"})", DecodedAnswer::Form::UNREADABLE, 500, "\"resources\""},
        {R"({"response": "{\"time\": \"now\"}"})", DecodedAnswer::Form::UNREADABLE, 500, "\"time\""},
        {R"({"response": "{\"status\": {\"code\": 404, \"message\": \"gone\"}}"})",
         DecodedAnswer::Form::RESPONSE, 404, "gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const DecodedAnswer answer = DecodedAnswer::Decode(500, c.body, "OK");
        EXPECT_EQ(answer.form, c.form);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_NE(answer.message.find(c.message), std::string::npos) << answer.message;
    }
    // An HTTP status of 0 means that no reply came. The body is then not read, and the transport's
    // own text becomes the message.
    const DecodedAnswer failure = DecodedAnswer::Decode(0, "", "Connection refused");
    EXPECT_EQ(failure.form, DecodedAnswer::Form::TRANSPORT_FAILURE);
    EXPECT_EQ(failure.message, "Connection refused");
    // Nesting past the reader's limit is refused, not recursed into.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_EQ(DecodedAnswer::Decode(200, deep, "OK").form, DecodedAnswer::Form::UNREADABLE);
}

// Four kinds of failure must each reach the caller once as an error and not as an answer: a code
// in the envelope, an envelope without a code, a body that is no envelope, and a message outside
// the response.
TEST_F(ServerTest, AnswersWithoutSuccessReachTheErrorCallbacks) {
    m_harness.SetStoredPlayer("p1", "key-1");
    const struct {
        std::string body;
        long http;
        // What the caller should see. The envelope comes first and the HTTP status is the
        // fallback: "<html>" with 502 gives 502, while a missing code under HTTP 200 gives
        // NO_CODE_RETURNED and not 200.
        int code;
    } cases[] = {
        {ServerHarness::Envelope(404, JsonTable{{"why", "gone"}}, {}, "not found"), 404, 404},
        {R"({"response": "{\"status\": {\"message\": \"m\"}}"})", 200, Server::NO_CODE_RETURNED},
        {"<html>", 502, 502},
        {R"({"status": 403, "message": "not yours"})", 403, 403},
    };
    // Numbers the endpoints case0 to case3 in the order of the table, so the calls queued below
    // under the same numbers meet their own replies.
    int i = 0;
    for (const auto& c : cases)
        m_transport.Answer(WebMethod::GET, std::string(ServerHarness::LIVE) + "case" + std::to_string(i++),
                           ScriptedWebTransport::Reply(c.http, c.body));
    Server& server = m_harness.Start();
    // Sized in full before the first call is queued. The callbacks keep references to the
    // elements, and a vector that grew would move them.
    std::vector<Heard> heard(std::size(cases));
    for (size_t n = 0; n < std::size(cases); ++n)
        Queue(server, MakeRequest("GET", "case" + std::to_string(n)), heard[n]);
    m_harness.Seconds(1);
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(heard[n].errors.size(), 1u);
        EXPECT_EQ(heard[n].errors[0]["code"].AsInt(), cases[n].code);
        EXPECT_EQ(heard[n].finished, 0);
    }
    // The error table carries the server's message as "status" and passes the answer's resources
    // on, so a caller can read details of the failure.
    EXPECT_EQ(heard[0].errors[0]["status"].AsString(), "not found");
    EXPECT_EQ(heard[0].errors[0]["resources"]["why"].AsString(), "gone");
    EXPECT_EQ(heard[3].errors[0]["status"].AsString(), "not yours");
}

// An inner code of 0 ends the call without any callback. The queue entry still has to go, or the
// next identical call would attach itself to a finished one and wait without end.
TEST_F(ServerTest, InnerCodeZeroEndsTheCallSilentlyAndTheNextIdenticalCallGoesOut) {
    m_harness.SetStoredPlayer("p1", "key-1");
    // Two replies for one address are used up in order: the first call gets code 0, the second
    // gets the record.
    m_transport.Answer(WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
                       ScriptedWebTransport::Reply(200, ServerHarness::Envelope(0)));
    m_transport.Answer(
        WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
        ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1"))));
    Server& server = m_harness.Start();
    Heard first;
    Queue(server, MakeRequest("GET", "things"), first);
    m_harness.Seconds(1);
    EXPECT_EQ(first.finished + first.cache + static_cast<int>(first.errors.size()), 0);

    Heard second;
    Queue(server, MakeRequest("GET", "things"), second);
    m_harness.Seconds(1);
    EXPECT_EQ(m_transport.Requests().size(), 2u);
    EXPECT_EQ(second.finished, 1);
    // The second answer must not reach the first caller, whose call is already over.
    EXPECT_EQ(first.finished, 0);
    EXPECT_EQ(server.GetQueueSize(), 0u);  // nothing left in progress keeps the queue from emptying
}

// Without base URLs there is no address to send to. The call has to fail with code 0 and its own
// text at the first tick, without touching the transport.
TEST(ServerWithoutBackend, FailsEveryCallAtOnceAsATransportFailure) {
    ScriptedWebTransport transport;
    Server::Options options;  // no base URLs
    ServerHarness harness(transport, options);
    harness.SetStoredPlayer("p1", "key-1");
    Server& server = harness.Start();
    Heard heard;
    Queue(server, MakeRequest("GET", "things"), heard);
    harness.Seconds(0.6);
    EXPECT_TRUE(transport.Requests().empty());
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), 0);
    EXPECT_EQ(heard.errors[0]["status"].AsString(), "no back-end server is set");
}

// All callers of one request are told in turn. An exception from one must not keep the next from
// hearing its answer, whichever of the three callbacks it came from.
TEST_F(ServerTest, AThrowingCallbackOfAnyKindDoesNotStopTheOthers) {
    m_harness.SetStoredPlayer("p1", "key-1");
    m_transport.Answer(
        WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
        ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200, ServerHarness::OneThing("t1"))));
    m_transport.Answer(WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
                       ScriptedWebTransport::Reply(500, ServerHarness::Envelope(500)));
    Server& server = m_harness.Start();
    // Takes any arguments, so the same lambda fits the error, finish and cache callbacks.
    auto thrower = [](auto&&...) { throw std::runtime_error("caller's fault"); };
    Heard good;
    // Queued ahead of the good caller, so the exception comes before the callback that has to
    // survive it.
    server.AddRequest(MakeRequest("GET", "things"), "g", thrower, thrower, thrower, 0, NO_TIMEOUT);
    Queue(server, MakeRequest("GET", "things"), good);
    m_harness.Seconds(1);
    EXPECT_EQ(good.finished, 1);

    // Stale cache, then an error: both kinds thrown by the first caller.
    server.AddRequest(MakeRequest("GET", "things"), "g", thrower, thrower, thrower, 0, NO_TIMEOUT);
    // With a cache time-out of 0 the answer kept from the first round counts as stale. It is
    // handed over during queuing, so the exception of the earlier caller must not leave AddRequest
    // either.
    Queue(server, MakeRequest("GET", "things"), good);
    EXPECT_EQ(good.cache, 1);
    m_harness.Seconds(1);
    EXPECT_EQ(good.errors.size(), 1u);
}

// The reply carries a time 5 s ahead of the harness's wall clock. The difference becomes the
// offset, which corrects the server's own clock and goes out as utc_offset with the next call.
TEST_F(ServerTest, TheServersClockMovesTheOffsetAndLaterCallsCarryIt) {
    m_harness.SetStoredPlayer("p1", "key-1");
    m_transport.SetHandler([](const skid::WebRequest&) {
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
            200, ServerHarness::Envelope(200, {}, ServerHarness::NOW_MS + 5'000))};
    });
    Server& server = m_harness.Start();
    Heard first, second;
    Queue(server, MakeRequest("GET", "one"), first);
    m_harness.Seconds(1);
    // Exact equality holds because frames do not move the wall clock of the harness; only Advance
    // does.
    EXPECT_EQ(server.GetUTCOffset(), 5'000);
    EXPECT_EQ(server.GetServerAdjustedEpochTimeMills(), ServerHarness::NOW_MS + 5'000);
    Queue(server, MakeRequest("GET", "two"), second);
    m_harness.Seconds(1);
    ASSERT_EQ(m_transport.Requests().size(), 2u);
    // The second request is checked, as the first left before any offset was known.
    EXPECT_EQ(QueryField(m_transport.Requests()[1].url, "utc_offset"), "5000");
}

// The handler is called directly with a hand-made answer and no request. The record's id becomes
// the player id and creation_key becomes the signing key; both have to be in the preferences as
// well as in memory.
TEST_F(ServerTest, TheNewUserHandlerKeepsTheCreatedIdentity) {
    RecordingDelegate del;
    Server& server = m_harness.Start(&del);
    EXPECT_EQ(del.registrations, 1);
    EXPECT_TRUE(m_harness.factory().IsKnownType("other_thing"));
    JsonTable resources = ServerHarness::OneThing("player-9");
    resources.Set("creation_key", "new-key");
    // Built over the server's own cache, as an answer from the network would be, so its record
    // ends up where the server looks for it.
    auto answer = std::make_shared<ResponseObjectHandler>(JsonValue(resources), server.GetCache());
    server.NewUserCreated(answer);
    EXPECT_EQ(server.GetPlayerID(), "player-9");
    EXPECT_EQ(m_harness.preferences().GetString(AuthDetails::AUTH_PLAYER_ID), "player-9");
    EXPECT_EQ(m_harness.preferences().GetString(AuthDetails::AUTH_CREATION_KEY), "new-key");
}

// A call with retryRequestFromDisk set waits for a player, and a transport failure does not remove
// it from the queue. Its caller is told of the failure, but the item stays for a later run.
TEST_F(ServerTest, ADiskKeptCallWaitsForAPlayerAndOutlivesATransportFailure) {
    Server& server = m_harness.Start();
    Heard heard;
    auto request = MakeRequest("POST", "bank");
    request->retryRequestFromDisk = true;
    const std::string key = Queue(server, request, heard);
    m_harness.Seconds(2);
    EXPECT_TRUE(m_transport.Requests().empty());
    ASSERT_NE(server.GetQueueItem(key), nullptr);  // waiting, not dropped

    // Gives the running server an identity. The waiting call has to notice it at a following tick
    // without being queued again.
    server.GetAuthDetails().SaveAuth("p1", "key-1");
    m_harness.Seconds(1);
    ASSERT_EQ(m_transport.Requests().size(), 1u);
    ASSERT_EQ(heard.errors.size(), 1u);  // no scripted answer: a transport failure
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), 0);
    // Ten more ticks: an item that is kept must not be picked up again by the queue in this run.
    m_harness.Seconds(5);
    EXPECT_EQ(m_transport.Requests().size(), 1u);  // not resent this run
    ASSERT_NE(server.GetQueueItem(key), nullptr);
    EXPECT_TRUE(server.GetQueueItem(key)->keptForDisk);
}

// JSON has no way to write NaN, so these arguments can be neither signed nor turned into a key.
// The error comes back inside AddRequest, before any frame, and nothing is queued.
TEST_F(ServerTest, ArgumentsThatCannotBeWrittenAreRefusedAtQueuing) {
    m_harness.SetStoredPlayer("p1", "key-1");
    Server& server = m_harness.Start();
    Heard heard;
    EXPECT_EQ(Queue(server, MakeRequest("GET", "things", JsonTable{{"x", std::nan("")}}), heard), "");
    ASSERT_EQ(heard.errors.size(), 1u);
    EXPECT_EQ(heard.errors[0]["code"].AsInt(), -1);
    m_harness.Seconds(1);
    EXPECT_TRUE(m_transport.Requests().empty());
}

// Cancelling works on callers, not on requests. "things" has callers in both groups, so it is
// still sent and only the cancelled one stays silent. "others" loses its only caller and is marked
// trashable, so it is not sent at all.
TEST_F(ServerTest, CancellingAGroupSilencesItsCallersAndDitchesATrashableCall) {
    m_harness.SetStoredPlayer("p1", "key-1");
    AnswerEverythingWithAThing();
    Server& server = m_harness.Start();
    Heard kept, cancelled, ditched;
    Queue(server, MakeRequest("GET", "things"), kept, 0, NO_TIMEOUT, "keep");
    Queue(server, MakeRequest("GET", "things"), cancelled, 0, NO_TIMEOUT, "drop");
    const std::string key = Queue(server, MakeRequest("GET", "others"), ditched, 0, NO_TIMEOUT, "drop");
    // Has to come before the cancel, which is when the server decides whether a call without
    // callers may be dropped.
    server.MarkRequestAsTrashable(key, true);
    server.CancelGroupRequest("drop");
    m_harness.Seconds(1);
    EXPECT_EQ(kept.finished, 1);
    EXPECT_EQ(cancelled.finished, 0);
    EXPECT_EQ(ditched.finished, 0);
    EXPECT_EQ(m_transport.CountTo(std::string(ServerHarness::LIVE) + "others"), 0u);
}

// Two servers in one process must not share state. Each harness has its own preferences, so a
// player stored for one and an environment stored for the other do not cross over, and each makes
// its own install id.
TEST(ServerSideBySide, EachServerKeepsItsOwnIdentityAndEnvironment) {
    ScriptedWebTransport transportA, transportB;
    ServerHarness a(transportA), b(transportB);
    a.SetStoredPlayer("pa", "ka");
    b.preferences().SetInt(Server::ENVIRONMENT_KEY, Server::UAT);
    Server& serverA = a.Start();
    Server& serverB = b.Start();
    EXPECT_EQ(serverA.GetPlayerID(), "pa");
    EXPECT_FALSE(serverB.GetHasAuthPlayer());
    EXPECT_TRUE(serverA.GetIsLiveEnvironment());
    EXPECT_FALSE(serverB.GetIsLiveEnvironment());
    EXPECT_NE(serverA.GetAuthDetails().authInstallId, serverB.GetAuthDetails().authInstallId);
}

}  // namespace
}  // namespace QNServer

namespace QNServer {
namespace {

// Stopping the harness ends the server while its call is still in flight. The call must be
// cancelled with it, or a later reply would call back into a server that no longer exists.
TEST(ServerLifetime, AServerThatGoesCancelsItsCallsInFlight) {
    ScriptedWebTransport transport;
    ServerHarness harness(transport);
    harness.SetStoredPlayer("p1", "key-1");
    transport.Answer(WebMethod::GET, std::string(ServerHarness::LIVE) + "things",
                     ScriptedWebTransport::Reply(200, ServerHarness::Envelope(200)),
                     ScriptedWebTransport::NEVER);
    Server& server = harness.Start();
    Heard heard;
    Queue(server, MakeRequest("GET", "things"), heard);
    harness.Seconds(0.6);
    ASSERT_EQ(transport.Pending(), 1u);
    harness.Stop();
    EXPECT_EQ(transport.Pending(), 0u);
}

}  // namespace
}  // namespace QNServer

namespace QNServer {
namespace {

// Several servers may share a transport as long as one of them polls it. The poll then brings in
// replies for both, and each has to reach the server that sent the request.
TEST(ServerSideBySide, ServersOnOneTransportPolledByOneOfThemEachHearTheirOwnAnswers) {
    ScriptedWebTransport transport;
    transport.SetHandler([](const skid::WebRequest& r) {
        // The record is named after the player who asks, so an answer delivered to the wrong
        // server shows up in its id.
        const std::string player = QueryField(r.url, "auth_player_id").value_or("");
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(
            200, ServerHarness::Envelope(200, ServerHarness::OneThing("of-" + player)))};
    });
    ServerHarness polling(transport);
    Server::Options quiet = ServerHarness::DefaultOptions();
    // This server sends through the shared transport but leaves the polling to the other one.
    quiet.pollTransport = false;
    ServerHarness riding(transport, quiet);
    polling.SetStoredPlayer("pa", "ka");
    riding.SetStoredPlayer("pb", "kb");
    Server& a = polling.Start();
    Server& b = riding.Start();
    Heard heardA, heardB;
    Queue(a, MakeRequest("GET", "things"), heardA);
    Queue(b, MakeRequest("GET", "things"), heardB);
    // The riding server's frames run on its own engine; the transport moves on with the other's.
    for (int frame = 0; frame < 60; ++frame) {
        // The polling server goes first in each round. 60 frames are one second, which leaves room
        // for the tick at 0.5 s and for the reply and its decoding after it.
        polling.Frames(1);
        riding.Frames(1);
    }
    ASSERT_EQ(heardA.finished, 1);
    ASSERT_EQ(heardB.finished, 1);
    EXPECT_EQ(heardA.answers[0]->GetObjectId(), "of-pa");
    EXPECT_EQ(heardB.answers[0]->GetObjectId(), "of-pb");
    EXPECT_EQ(transport.Requests().size(), 2u);
}

}  // namespace
}  // namespace QNServer
