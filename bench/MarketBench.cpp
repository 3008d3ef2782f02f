// The market's ledger: one change written with its commit to the preference store (per call: median
// and p99 as counters), the start-up load of 1,000 pending changes, and a batch of 1,000 sent to
// skidline-backend on loopback and confirmed.
#include "market/MutationHistoryManager.h"
#include "platform/storage/PreferenceStore.h"
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using QNMarket::MutationHistoryManager;

constexpr int PENDING = 1000;

MutationHistoryManager::Services Offline(QNCore::IServer& server) {
    MutationHistoryManager::Services services;
    services.server = &server;
    services.reachable = [] { return false; };
    services.settings = [] { return nullptr; };
    return services;
}

// `count` changes that each make a record of their own (a spend never merges).
void RecordSpends(MutationHistoryManager& ledger, int count) {
    for (int i = 0; i < count; ++i) ledger.DoBankTransaction("coin", -1, "bench");
}

void BM_LedgerWrite(benchmark::State& state) {
    skid::testing::TempDir dir;
    skid::PreferenceStore store(dir.Path() / "preferences.db");
    QNServer::RecordingServer server;
    MutationHistoryManager ledger(store, Offline(server));
    ledger.Initialise();
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ledger.DoBankTransaction("coin", -1, "bench"));
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
}
BENCHMARK(BM_LedgerWrite)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_StartUpLoad1000Pending(benchmark::State& state) {
    skid::testing::TempDir dir;
    QNServer::RecordingServer server;
    {
        skid::PreferenceStore store(dir.Path() / "preferences.db");
        MutationHistoryManager ledger(store, Offline(server));
        ledger.Initialise();
        RecordSpends(ledger, PENDING);
    }
    for (auto _ : state) {
        // Opening the store (it is read whole) and rebuilding the trees, as a start does.
        skid::PreferenceStore store(dir.Path() / "preferences.db");
        MutationHistoryManager ledger(store, Offline(server));
        ledger.Initialise();
        if (ledger.GetPendingMutations().size() != PENDING) state.SkipWithError("the changes did not load");
    }
    state.SetItemsProcessed(state.iterations() * PENDING);
}
BENCHMARK(BM_StartUpLoad1000Pending)->Unit(benchmark::kMillisecond);

// marketctl on a data directory of its own, to completion; false unless it exited with 0.
bool Marketctl(const std::filesystem::path& data, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--data-dir", data.string()});
    skid::testing::ChildProcess process(SKIDLINE_MARKETCTL_PROGRAM,
                                        skid::testing::ChildProcess::Options().Arguments(arguments));
    return process.Wait(std::chrono::seconds(60)) == skid::testing::ExitStatus::Code(0);
}

// The whole client as the game runs it: marketctl starts with 1,000 changes left offline and syncs
// them (the start-up batch, answered and confirmed). The same run with nothing pending is timed too,
// as `boot_ms`: the batch's own cost is the difference.
void BM_Batch1000ConfirmedOnLoopback(benchmark::State& state) {
    skid::testing::BackendProcess::Options options;
    options.operatorEndpoint = false;
    options.seed = std::string(SKIDLINE_SOURCE_DIR) + "/backend/testdata/market-seed.json";
    skid::testing::BackendProcess backend(options);
    if (!backend.Start()) {
        state.SkipWithError(backend.StartError().c_str());
        return;
    }
    skid::testing::TempDir data;
    if (!Marketctl(data.Path(), {"--server", backend.Url(), "player"})) {
        state.SkipWithError("marketctl made no player");
        return;
    }
    // One spend and one deposit per pair: every change a record of its own.
    std::vector<std::string> offline{"--offline"};
    for (int i = 0; i < PENDING / 2; ++i)
        offline.insert(offline.end(), {"spend", "coin", "1", "deposit", "coin", "2"});
    double bootSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool recorded = Marketctl(data.Path(), offline);
        state.ResumeTiming();
        const bool synced = Marketctl(data.Path(), {"--server", backend.Url(), "sync"});
        state.PauseTiming();
        // The same run with nothing left to send: start-up, the first answers and the quit.
        const auto bootStart = Clock::now();
        const bool empty = Marketctl(data.Path(), {"--server", backend.Url(), "sync"});
        bootSeconds += std::chrono::duration<double>(Clock::now() - bootStart).count();
        state.ResumeTiming();
        if (!recorded || !synced || !empty) {
            state.SkipWithError("marketctl failed");
            break;
        }
    }
    state.counters["boot_ms"] =
        1000.0 * bootSeconds / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.SetItemsProcessed(state.iterations() * PENDING);
}
BENCHMARK(BM_Batch1000ConfirmedOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
