// marketctl against the real back-end, each run a child process on a data directory of its own:
// offline deposits reaching the server, a batch whose answer is lost, and a ledger killed mid-soak.
#include "core/json/JsonValue.h"
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using QNCore::JsonTable;
using QNCore::JsonValue;
using skid::testing::BackendProcess;
using skid::testing::ChildProcess;
using skid::testing::ExitStatus;
using skid::testing::TempDir;

constexpr int64_t GIFT = 250;  // the market seed's registration gift of "coin"

// A run without an exit status leaves `status` empty. That compares unequal to
// `ExitStatus::Code(0)`, so the tests' first assertion stops there and prints `err`.
struct Outcome {
    std::optional<ExitStatus> status;
    std::string out;
    std::string err;
    // The words after `prefix` on the first line starting with it.
    std::string After(const std::string& prefix) const {
        // Searches `out` from the top, and the first match wins. The space at the end of a prefix
        // is part of it: "balance coin " on the line "balance coin 300" gives "300".
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
        // An empty result means either that no line matched or that the matching line ended with
        // the prefix.
        return {};
    }
};

class MarketctlTest : public ::testing::Test {
protected:
    // Must run before a test uses `m_backend`, since the other helpers dereference it unchecked.
    // It returns void because ASSERT_TRUE needs that. `faults` is JSON text with rules for
    // requests to spoil, empty for none.
    void StartBackend(std::string faults = {}) {
        BackendProcess::Options options;
        options.faults = std::move(faults);
        options.seed = std::string(SKIDLINE_SOURCE_DIR) + "/backend/testdata/market-seed.json";
        m_backend.emplace(options);
        ASSERT_TRUE(m_backend->Start()) << m_backend->StartError();
    }

    // Options go first and the commands follow in the order given. An offline run never reads
    // `m_backend`, so {"pending"} becomes --data-dir, the path, --offline, pending.
    std::vector<std::string> Arguments(bool offline, std::vector<std::string> commands) const {
        std::vector<std::string> arguments{"--data-dir", m_data.Path().string()};
        if (offline) {
            arguments.push_back("--offline");
        } else {
            arguments.insert(arguments.end(), {"--server", m_backend->Url()});
        }
        arguments.insert(arguments.end(), commands.begin(), commands.end());
        return arguments;
    }

    // Starts a new process for each call, on the one directory `m_data`. What a later run knows of
    // an earlier one must therefore have come through that directory or the server, not through
    // memory.
    Outcome Marketctl(std::vector<std::string> commands, bool offline = false) {
        ChildProcess process(SKIDLINE_MARKETCTL_PROGRAM,
                             ChildProcess::Options().Arguments(Arguments(offline, commands)));
        Outcome run;
        run.status = process.Wait(std::chrono::seconds(40));
        run.out = process.Output(ChildProcess::Stream::Out);
        run.err = process.Output(ChildProcess::Stream::Err);
        return run;
    }

    // Asks the server itself, not marketctl, so a test can compare both sides. A player that is
    // not found gives -1, which matches none of the balances expected here.
    int64_t ServerCoins(const std::string& playerId) const {
        auto player = m_backend->OperatorGet("/environments/live/players/" + playerId);
        return player ? JsonValue(*player)["bank"]["coin"].AsInt64(-1) : -1;
    }

    // The request log's batches, oldest first.
    std::vector<JsonTable> Batches() const {
        // The path is looked up before it is read, because a log line may have none. Lines for
        // other requests are left out, so batches[0] is the first batch even though the player was
        // registered earlier.
        std::vector<JsonTable> batches;
        for (JsonTable& line : m_backend->LogLines())
            if (line.Find("path") && line.Find("path")->AsString() == "/live/partial-online-data")
                batches.push_back(std::move(line));
        return batches;
    }
    // A missing key, or one that holds no list, gives an empty vector. A comparison with {1} then
    // fails as an ordinary expectation instead of reading through a null pointer.
    static std::vector<int64_t> Indices(const JsonTable& line, const char* key) {
        std::vector<int64_t> indices;
        if (const JsonValue* list = line.Find(key); list && list->IsList())
            for (const JsonValue& index : *list->GetList()) indices.push_back(index.AsInt64());
        return indices;
    }

    std::optional<BackendProcess> m_backend;
    // GoogleTest builds a new fixture for each test, so runs share this directory within a test
    // and not between tests.
    TempDir m_data;
};

TEST_F(MarketctlTest, AnOfflineDepositSurvivesTheRestartAndGoesOutWithTheStartBatch) {
    StartBackend();
    // This run has to be online and come first: it gets the player registered and leaves the bank
    // on disk that the offline run adds its deposit to.
    Outcome first = Marketctl({"player", "balance", "coin"});
    ASSERT_EQ(first.status, ExitStatus::Code(0)) << first.err;
    const std::string playerId = first.After("player ");
    ASSERT_FALSE(playerId.empty()) << first.out;
    EXPECT_EQ(first.After("balance coin "), std::to_string(GIFT));

    // The commands run in one process. The balance expected at their end is 250 + 50 = 300, while
    // the server still has 250.
    Outcome offline = Marketctl({"deposit", "coin", "50", "race", "pending", "balance", "coin"}, true);
    ASSERT_EQ(offline.status, ExitStatus::Code(0)) << offline.err;
    EXPECT_EQ(offline.After("deposit coin "), "50 recorded");
    EXPECT_EQ(offline.After("mutation "), "1 bank coin 50");
    EXPECT_EQ(offline.After("balance coin "), std::to_string(GIFT + 50))
        << "offline: the bank the server cache kept from the first run, and the pending change";
    EXPECT_TRUE(Batches().empty());
    EXPECT_EQ(ServerCoins(playerId), GIFT);

    // No sync command is given here: starting online is enough to send the waiting deposit, which
    // is why pending is 0 by the time it is printed.
    Outcome online = Marketctl({"pending", "balance", "coin"});
    ASSERT_EQ(online.status, ExitStatus::Code(0)) << online.err;
    EXPECT_EQ(online.After("pending "), "0");
    EXPECT_EQ(online.After("balance coin "), std::to_string(GIFT + 50));
    EXPECT_EQ(ServerCoins(playerId), GIFT + 50);
    const auto batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    // The 1 is the index the offline run printed for its mutation, which ties this batch to that
    // deposit.
    EXPECT_EQ(Indices(batches[0], "applied"), std::vector<int64_t>{1});
}

TEST_F(MarketctlTest, ABatchWhoseAnswerIsCutIsSentAgainAndCountedOnceAndABuyReachesTheServer) {
    StartBackend(R"({"rules": [{"method": "POST", "path": "/live/partial-online-data", "count": 1,
                                "fault": "cut_after"}]})");
    // Only asks for the player, so the fault rule, which counts one POST of a batch, is still
    // unspent when the deposit below is sent.
    Outcome first = Marketctl({"player"});
    ASSERT_EQ(first.status, ExitStatus::Code(0)) << first.err;
    const std::string playerId = first.After("player ");

    Outcome run = Marketctl({"deposit", "coin", "50", "sync", "buy", "coins.100", "sync", "balance", "coin"});
    ASSERT_EQ(run.status, ExitStatus::Code(0)) << run.err << run.out;
    EXPECT_EQ(run.After("buy coins.100 "), "SUCCESS");
    // 250 + 50 - 40 + 100 = 360. Had the resent deposit been counted twice, the server would hold
    // 410.
    const int64_t expected = GIFT + 50 - 40 + 100;
    EXPECT_EQ(ServerCoins(playerId), expected);
    EXPECT_EQ(run.After("balance coin "), std::to_string(expected)) << "after a sync the two agree";
    const auto batches = Batches();
    // A lower bound, because the purchase may add batches of its own. The two that matter are the
    // first, applied but unanswered, and the second, which repeats it.
    ASSERT_GE(batches.size(), 2u);
    EXPECT_EQ(Indices(batches[0], "applied"), std::vector<int64_t>{1});
    EXPECT_EQ(Indices(batches[1], "skipped"), std::vector<int64_t>{1}) << "the resend counts nothing twice";
}

TEST_F(MarketctlTest, ALedgerKilledAtSeededMomentsLosesNothingAndCountsNothingTwice) {
    StartBackend();
    // A fixed seed gives the same row of kill delays on each run with the same standard library,
    // so a failing trial can be repeated by its number.
    std::mt19937 random(20261226);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        // A new directory makes a new player in each trial, so the sum at the end can start from
        // one untouched gift.
        TempDir data;
        auto arguments = [&](std::vector<std::string> commands) {
            std::vector<std::string> list{"--data-dir", data.Path().string(), "--server", m_backend->Url()};
            list.insert(list.end(), commands.begin(), commands.end());
            return list;
        };
        ChildProcess soak(SKIDLINE_MARKETCTL_PROGRAM,
                          ChildProcess::Options().Arguments(
                              arguments({"player", "soak", "100000", std::to_string(trial)})));
        // The kill must not come before the first change is recorded, or the trial would have
        // nothing to lose. The random delay starts from this line.
        ASSERT_TRUE(soak.WaitForLine(ChildProcess::Stream::Out, "^recorded ", std::chrono::seconds(20)))
            << soak.Output(ChildProcess::Stream::Err);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
        soak.Kill();
        // Any exit status will do, since a killed process does not end with code 0.
        ASSERT_TRUE(soak.Wait(std::chrono::seconds(10)));

        // Only whole lines were printed; the one being written when the kill came is not counted.
        std::string playerId;
        int64_t printed = 0;
        int lines = 0;
        std::string out = soak.Output(ChildProcess::Stream::Out);
        // Cuts everything after the last newline: a torn "recorded 4 1" could be the start of 17.
        // Without any newline, npos + 1 wraps to 0 and the whole text goes.
        out.erase(out.find_last_of('\n') + 1);
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);) {
            if (line.rfind("player ", 0) == 0) playerId = line.substr(7);
            if (line.rfind("recorded ", 0) != 0) continue;
            std::istringstream words(line.substr(9));
            int64_t index = 0, amount = 0;
            // The index is read just to get past it. "recorded 3 40" adds 40 to the sum.
            words >> index >> amount;
            printed += amount;
            ++lines;
        }
        ASSERT_FALSE(playerId.empty());

        // A second process on the killed one's directory has to recover from what reached the
        // disk, then send it.
        ChildProcess after(
            SKIDLINE_MARKETCTL_PROGRAM,
            ChildProcess::Options().Arguments(arguments({"sync", "pending", "balance", "coin"})));
        ASSERT_EQ(after.Wait(std::chrono::seconds(40)), ExitStatus::Code(0))
            << after.Output(ChildProcess::Stream::Err);
        Outcome run{ExitStatus::Code(0), after.Output(ChildProcess::Stream::Out), {}};
        EXPECT_EQ(run.After("pending "), "0");
        const int64_t server = ServerCoins(playerId);
        EXPECT_EQ(run.After("balance coin "), std::to_string(server)) << "the device and the server agree";
        // What was printed reached the server; at most the one change written to disk but not yet
        // printed when the kill came is there on top (a soak change is 1 to 100 coins either way).
        const int64_t extra = server - GIFT - printed;
        EXPECT_TRUE(extra == 0 || (std::llabs(extra) >= 1 && std::llabs(extra) <= 100))
            << "server " << server << ", printed " << printed << " over " << lines << " lines";
    }
}

}  // namespace
