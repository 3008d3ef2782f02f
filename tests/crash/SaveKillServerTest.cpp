// The game SIGKILLed at seeded moments uniform over its runs and started again on the same data
// directory, offline and against a real back-end. After each kill the directory is read as the next
// start reads it: nothing the game reported durable may be lost or doubled, and nothing may be found
// half-written. SKIDLINE_CRASH_TRIALS (20) trials per form, on SKIDLINE_CRASH_WORKERS (2) at once;
// `make soak TRIALS=1000` is the long form.

#include "crash/SaveKillHarness.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace skid::testing::crash;

int FromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

// Runs the trials on the workers and prints the figures.
Figures RunTrials(const char* form, bool online) {
    const int trials = FromEnvironment("SKIDLINE_CRASH_TRIALS", 20);
    const int workers = FromEnvironment("SKIDLINE_CRASH_WORKERS", 2);
    const uint64_t firstSeed = static_cast<uint64_t>(FromEnvironment("SKIDLINE_CRASH_SEED", 20261226));
    TrialOptions options;
    const char* game = std::getenv("SKIDLINE_CRASH_GAME");  // a copy, for a soak that outlives a rebuild
    options.game = game && *game ? game : SKIDLINE_GAME_PROGRAM;
    options.online = online;
    options.seed = firstSeed;
    options.runLength = MeasureRunLength(options);

    Figures total;
    std::mutex totalLock;
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (int trial; (trial = next++) < trials;) {
                TrialOptions mine = options;
                // Seeds far apart: each run of a trial takes the trial's seed plus its number.
                mine.seed = firstSeed + static_cast<uint64_t>(trial) * 100;
                const Figures figures = RunTrial(mine);
                std::lock_guard<std::mutex> hold(totalLock);
                total += figures;
            }
        });
    for (auto& thread : threads) thread.join();
    std::cout << "crash " << form << ": " << total.Text() << " (run length " << options.runLength.count()
              << " ms)" << std::endl;
    return total;
}

void ExpectNothingLost(const Figures& figures) {
    EXPECT_EQ(figures.lost, 0);
    EXPECT_EQ(figures.doubled, 0);
    EXPECT_EQ(figures.eventsMissing, 0);
    for (const auto& fault : figures.faults) ADD_FAILURE() << fault;
    EXPECT_GT(figures.kills, 0) << "no run was killed: the kill moments miss the runs";
}

TEST(SaveKill, OfflineRunsKilledAnywhereKeepEverythingTheyReportedDurable) {
    skid::Log::SetLevel("warn");
    ExpectNothingLost(RunTrials("offline", false));
}

TEST(SaveKill, OnlineRunsKilledAnywhereKeepTheirSavesAndDeliverEveryPrintedRace) {
    skid::Log::SetLevel("warn");
    ExpectNothingLost(RunTrials("online", true));
}

}  // namespace
