// serverload against the real back-end: players on the game's server client, their ledgers held
// against the back-end's balances, through faults and through a back-end killed under load.
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using skid::testing::BackendProcess;
using skid::testing::ChildProcess;
using skid::testing::ExitStatus;

// Starts 20 players with a fixed seed. The longest run here is 10 seconds of load with 60 for
// settling, 70 in all, so the 100-second Wait in the tests leaves room; raise that limit if either
// number grows.
ChildProcess RunServerload(const BackendProcess& backend, const std::string& seconds) {
    return ChildProcess(
        SKIDLINE_SERVERLOAD_PROGRAM,
        ChildProcess::Options().Arguments({"--server", backend.Url(), "--players", "20", "--seconds", seconds,
                                           "--seed", "7", "--settle-seconds", "60"}));
}

// Counts the requests that the back-end logged with a fault. A line without the key and a line
// with an empty value both count as unfaulted.
int FaultsLogged(const BackendProcess& backend) {
    int faults = 0;
    for (const auto& line : backend.LogLines())
        if (line.Find("fault") && !line.Find("fault")->AsString().empty()) ++faults;
    return faults;
}

TEST(ServerLoadServerTest, TwentyPlayersThroughCutsAndGarbageLoseAndDoubleNothing) {
    BackendProcess::Options options;
    options.faults = R"({"rules": [
        {"path": "/live/users", "method": "POST", "count": 3, "fault": "cut_after"},
        {"path": "/live/users", "method": "POST", "count": 2, "fault": "not_json"},
        {"path": "/live/games-settings", "count": 3, "fault": "cut_before"},
        {"path": "/live/partial-online-data", "count": 25, "fault": "cut_after"},
        {"path": "/live/partial-online-data", "count": 15, "fault": "cut_before"},
        {"path": "/live/partial-online-data", "count": 10, "fault": "not_json"},
        {"path": "/live/partial-online-data", "count": 10, "fault": "outer_message", "code": 500},
        {"path": "/live/partial-online-data", "count": 10, "fault": "empty_success"},
        {"path": "/live/partial-online-data", "count": 10, "fault": "no_code"},
        {"path": "/live/partial-online-data", "count": 10, "fault": "cut_after"}]})";
    BackendProcess backend(options);
    ASSERT_TRUE(backend.Start()) << backend.StartError();

    // The faults are set before the back-end starts, so the very first user creations already meet
    // them.
    auto load = RunServerload(backend, "10");
    ASSERT_TRUE(load.Started()) << load.StartError();
    const auto status = load.Wait(std::chrono::seconds(100));
    const std::string out = load.Output(ChildProcess::Stream::Out);
    ASSERT_EQ(status, ExitStatus::Code(0)) << out << load.Output(ChildProcess::Stream::Err);
    // All 20 players must exist even though the first two rules spoil five of the calls that
    // create them.
    EXPECT_NE(out.find("players 20 (created 20)"), std::string::npos) << out;
    // The line breaks on both sides pin the whole line, so extra text before or after the counts
    // fails the match.
    EXPECT_NE(out.find("\nlost 0 doubled 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("unconfirmed 0 unread 0"), std::string::npos) << out;
    // The counts of the rules in their order, 98 in all, 90 of them on partial-online-data.
    // Equality means that each rule was used up, so a load too light to reach the last ones fails
    // here. Change a count above and this sum must change with it.
    EXPECT_EQ(FaultsLogged(backend), 3 + 2 + 3 + 25 + 15 + 10 + 10 + 10 + 10 + 10);
}

TEST(ServerLoadServerTest, ABackEndKilledUnderLoadAndRestartedLosesAndDoublesNothing) {
    BackendProcess backend;
    ASSERT_TRUE(backend.Start()) << backend.StartError();
    auto load = RunServerload(backend, "8");
    ASSERT_TRUE(load.Started()) << load.StartError();

    // Under load: well into the batches, then SIGKILL with calls in flight.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls until 300 requests are logged or 30 seconds have passed; the assertion after the loop
    // tells the two apart.
    while (backend.LogLines().size() < 300 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(backend.LogLines().size(), 300u);
    backend.Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the players meet a closed port
    // The load program was given the address once, at its launch, so the back-end must come back
    // at that same address.
    ASSERT_TRUE(backend.Restart()) << backend.StartError();

    const auto status = load.Wait(std::chrono::seconds(100));
    const std::string out = load.Output(ChildProcess::Stream::Out);
    ASSERT_EQ(status, ExitStatus::Code(0)) << out << load.Output(ChildProcess::Stream::Err);
    // A run in which no call failed would show nothing about the kill, so the report must contain
    // at least one " 0:" entry.
    EXPECT_NE(out.find(" 0:"), std::string::npos) << "no call failed: the kill missed the load\n" << out;
    EXPECT_NE(out.find("\nlost 0 doubled 0\n"), std::string::npos) << out;
}

}  // namespace
