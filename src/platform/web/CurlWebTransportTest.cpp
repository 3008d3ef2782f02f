/*
 * Tests which calls the transport turns away and how the caller learns of it. The first test asks
 * the URL rule directly; the other two send calls that are refused and read the outcome from
 * completions run by `Poll`. Those completions write to locals of the test by reference, so the
 * results are checked only after that `Poll`.
 */
#include "platform/web/CurlWebTransport.h"

#include <gtest/gtest.h>

namespace skid {
namespace {

TEST(CurlWebTransport, SendsHttpsAnywhereAndPlainHttpOnlyToLoopback) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://api.example.com/live/users?x=1", true},
        {"HTTPS://API.EXAMPLE.COM/", true},
        {"http://127.0.0.1:8080/live/", true},
        {"http://127.200.3.4/", true},
        {"http://localhost:9000/", true},
        {"http://LocalHost/", true},
        {"http://[::1]:8080/", true},
        {"HTTP://127.0.0.1/", true},
        {"http://0.0.0.0:8080/", false},  // reaches this machine on Linux, but is not loopback
        {"http://10.0.0.1/", false},
        {"http://128.0.0.1/", false},
        {"http://api.example.com/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"http://[::2]/", false},
        {"http://example.com@127.0.0.1/", true},  // the host is what follows the "@"
        {"http://127.0.0.1@example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1/live/", false},
        {"", false},
        {"https://", false},
        {"http://:8080/", false},
        {"https://exa mple.com/", false},
    };
    for (auto c : cases) {
        const std::string reason = CurlWebTransport::RefusalReason(c.url);
        // An empty reason means the URL may be used.
        EXPECT_EQ(reason.empty(), c.allowed) << c.url << ": " << reason;
    }
}

TEST(CurlWebTransport, ARefusedCallCompletesFromTheNextPollNotFromSend) {
    CurlWebTransport transport;
    int calls = 0;
    WebResponse got;
    transport.Send({.url = "http://api.example.com/live/users"}, [&](const WebResponse& r) {
        ++calls;
        got = r;
    });
    // Checked before `Poll`: the refused call already counts as pending, though its completion has
    // not run.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(transport.Pending(), 1u);
    transport.Poll();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.body.empty());
    EXPECT_NE(got.error.find("loopback"), std::string::npos) << got.error;
    EXPECT_EQ(got.error.find("users"), std::string::npos) << "the path and query stay out of the error";
    EXPECT_EQ(transport.Pending(), 0u);
}

TEST(CurlWebTransport, AHeaderThatWouldSplitTheHeaderBlockRefusesTheCall) {
    CurlWebTransport transport;
    const std::pair<std::string, std::string> bad[] = {{"X-Id", "1\r\nX-Admin: yes"},
                                                       {"X-Id\n", "1"},
                                                       {"", "1"},
                                                       {"X:Id", "1"},
                                                       {"X-Id", std::string("a\0b", 3)}};
    int refused = 0;
    for (const auto& header : bad) {
        // The URL itself is acceptable, which leaves the header as the ground for refusal.
        WebRequest request{.url = "http://127.0.0.1:9/", .headers = {header}};
        transport.Send(request, [&](const WebResponse& r) {
            // `&&` binds tighter than `?:`, so both conditions must hold to count 1. The word in
            // the error tells this refusal from a failed connection, which has status 0 too.
            refused += r.status == 0 && r.error.find("header") != std::string::npos ? 1 : 0;
        });
    }
    transport.Poll();
    EXPECT_EQ(refused, 5);
}

}  // namespace
}  // namespace skid
