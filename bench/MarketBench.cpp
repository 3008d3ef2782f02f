// The market's ledger: one change written with its commit to the preference store (per call: median
// and p99 as counters), the start-up load of 1,000 pending changes, and a batch of 1,000 sent to
// skidline-backend on loopback and confirmed.
#include "core/json/JsonSerializer.h"
#include "market/MutationHistoryManager.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/web/CurlWebTransport.h"
#include "server/AuthDetails.h"
#include "server/EconomyRecordTypes.h"
#include "support/BackendProcess.h"
#include "support/ChildProcess.h"
#include "support/RecordingServer.h"
#include "support/ServerHarness.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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

void BM_Batch1000ConfirmedOnLoopback(benchmark::State& state) {
    skid::testing::BackendProcess backend;
    if (!backend.Start()) {
        state.SkipWithError(backend.StartError().c_str());
        return;
    }
    // A player made by marketctl; its identity is read back from that run's store.
    skid::testing::TempDir playerDir;
    skid::testing::ChildProcess maker(
        SKIDLINE_MARKETCTL_PROGRAM,
        skid::testing::ChildProcess::Options().Arguments(
            {"--data-dir", playerDir.Path().string(), "--server", backend.Url(), "player"}));
    maker.Wait(std::chrono::seconds(30));
    skid::PreferenceStore made(playerDir.Path() / "preferences.db");
    const std::string playerId = made.GetString(QNServer::AuthDetails::AUTH_PLAYER_ID);
    if (playerId.empty()) {
        state.SkipWithError("marketctl made no player");
        return;
    }

    skid::CurlWebTransport transport;
    QNServer::Server::Options options;
    options.liveBaseURI = backend.Url() + "live/";
    options.testBaseURI = backend.Url() + "test/";
    QNServer::testing::ServerHarness harness(transport, options);
    QNServer::EconomyRecordTypes::Register(harness.factory());
    harness.SetStoredPlayer(playerId, made.GetString(QNServer::AuthDetails::AUTH_CREATION_KEY),
                            made.GetString(QNServer::AuthDetails::AUTH_INSTALL_ID));
    QNServer::Server& server = harness.Start();
    bool online = false;
    MutationHistoryManager::Services services;
    services.server = &server;
    services.reachable = [&] { return online; };
    services.settings = [] { return nullptr; };
    MutationHistoryManager ledger(harness.preferences(), services);
    ledger.Initialise();
    for (auto _ : state) {
        state.PauseTiming();
        online = false;
        RecordSpends(ledger, PENDING / 2);
        for (int i = 0; i < PENDING / 2; ++i) ledger.DoBankTransaction("coin", 1, "bench");
        online = true;
        state.ResumeTiming();
        ledger.RequestSendToServer(true);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (ledger.HasPending() && Clock::now() < deadline) harness.Frames(1);
        if (ledger.HasPending()) state.SkipWithError("the batch was not confirmed");
    }
    state.SetItemsProcessed(state.iterations() * PENDING);
}
BENCHMARK(BM_Batch1000ConfirmedOnLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
