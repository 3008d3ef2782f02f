/*
 * Drives the scripted transport through its public calls alone: script answers, send, poll, then
 * compare what the completions saw with what was recorded. The cases cover matching and timing,
 * the handler together with cancelling, and refused URLs. Each builds its own transport, so poll
 * counts start from zero.
 */
#include "support/ScriptedWebTransport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skid::testing {
namespace {

constexpr const char* USERS = "https://api.example.com/live/users";

TEST(ScriptedWebTransport, AnswersByMethodAndUrlWithoutQueryInTheOrderTheyFallDue) {
    ScriptedWebTransport transport;
    transport.Answer(WebMethod::GET, USERS, ScriptedWebTransport::Reply(200, "first"));
    // Queued second, so it goes to the second GET, which then falls due at poll 3 instead of poll
    // 1.
    transport.Answer(WebMethod::GET, USERS, ScriptedWebTransport::Reply(503, "second"), 2);
    transport.Answer(WebMethod::POST, USERS, ScriptedWebTransport::Reply(201, "created"));

    std::vector<std::string> got;
    // Joins status, body and error, so one string shows all three: 200, "first" and "OK" give "200
    // firstOK".
    auto record = [&](const WebResponse& r) {
        got.push_back(std::to_string(r.status) + " " + r.body + r.error);
    };
    transport.Send({.url = std::string(USERS) + "?install_id=1"}, record);
    transport.Send({.url = std::string(USERS) + "?install_id=2"}, record);  // due two polls later
    transport.Send({.method = WebMethod::POST, .url = USERS, .body = "{}"}, record);
    transport.Send({.url = "https://api.example.com/live/bank"}, record);  // nothing scripted
    EXPECT_TRUE(got.empty()) << "nothing completes inside Send";

    transport.Poll();
    EXPECT_EQ(got,
              (std::vector<std::string>{"200 firstOK", "201 createdOK",
                                        "0 no scripted answer for GET https://api.example.com/live/bank"}));
    // Poll 2 delivers nothing, as the delayed answer still has one poll to wait.
    transport.Poll();
    EXPECT_EQ(got.size(), 3u);
    transport.Poll();
    EXPECT_EQ(got.back(), "503 secondOK");
    EXPECT_EQ(transport.Pending(), 0u);

    // The unscripted call is recorded too, though it was answered with a failure.
    ASSERT_EQ(transport.Requests().size(), 4u);
    EXPECT_EQ(transport.Requests()[1].url, std::string(USERS) + "?install_id=2");
    EXPECT_EQ(transport.Requests()[2].body, "{}");
    // Two GETs and one POST: neither the method nor the query separates them here.
    EXPECT_EQ(transport.CountTo(USERS), 3u);
}

TEST(ScriptedWebTransport, AHandlerAnswersTheRestAndNeverLeavesACallHanging) {
    ScriptedWebTransport transport;
    transport.SetHandler([](const WebRequest& r) -> std::optional<ScriptedWebTransport::ScriptedAnswer> {
        if (r.url.ends_with("/hang"))
            return ScriptedWebTransport::ScriptedAnswer{{}, ScriptedWebTransport::NEVER};
        return ScriptedWebTransport::ScriptedAnswer{ScriptedWebTransport::Reply(200, r.url), 0};
    });
    int calls = 0;
    transport.Send({.url = "https://api.example.com/hang"}, [&](const WebResponse&) { ++calls; });
    const WebRequestId late =
        transport.Send({.url = "https://api.example.com/late"}, [&](const WebResponse&) { ++calls; });
    // Without this the call would complete at the first poll and `calls` would be 1.
    transport.Cancel(late);
    for (int i = 0; i < 10; ++i) transport.Poll();
    EXPECT_EQ(calls, 0);
    // The call left is the one to /hang, which stays pending however many polls pass.
    EXPECT_EQ(transport.Pending(), 1u);
}

TEST(ScriptedWebTransport, RefusesWhatTheRealTransportRefuses) {
    ScriptedWebTransport transport;
    // A 200 is scripted for this very URL, so status 0 below shows that the refusal comes ahead of
    // the script.
    transport.Answer(WebMethod::GET, "http://api.example.com/live/users",
                     ScriptedWebTransport::Reply(200, "sent"));
    // Starts at -1, a status the transport does not give here, so reading 0 proves the completion
    // ran.
    WebResponse got = ScriptedWebTransport::Reply(-1, "");
    transport.Send({.url = "http://api.example.com/live/users"}, [&](const WebResponse& r) { got = r; });
    transport.Poll();
    EXPECT_EQ(got.status, 0);
    EXPECT_NE(got.error.find("loopback"), std::string::npos) << got.error;
    EXPECT_TRUE(transport.Requests().empty());
}

}  // namespace
}  // namespace skid::testing
