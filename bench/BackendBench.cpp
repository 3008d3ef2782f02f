// The back-end's own cost per call, without sockets: a signed GET of the bank, the settings
// document's answer (the largest the game fetches) and a batch of one mutation, which commits to
// disk (SQLite, synchronous FULL) before it answers.
#include <benchmark/benchmark.h>

#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "backend/SqliteBackendStore.h"
#include "core/utils/TimeUtils.h"
#include "support/TempDir.h"

namespace {

using namespace QNBackend;
using QNCore::JsonList;
using QNCore::JsonTable;

// Holds a complete back-end in a temporary directory, which each benchmark builds for itself
// before its loop. The constructor writes a seed, opens the store, starts the service on both and
// registers one player, whose id and key the later requests carry. Call then hands a prepared
// request straight to the service and checks the answer's code. The directory is declared first
// and the service after the store it refers to, so destruction runs in the opposite, needed order.
struct Backend {
    skid::testing::TempDir dir;
    std::unique_ptr<SqliteBackendStore> store;
    std::unique_ptr<BackendService> service;
    testing::CallMaker calls;
    testing::TestPlayer player;

    Backend() {
        std::string error;
        // The stream is a temporary, closed at the end of this statement, so the seed is fully on
        // disk when BackendSeed::Load reads it below.
        std::ofstream(dir.Path() / "seed.json")
            << R"({"environments": {"live": {"settings": ")" SKIDLINE_ASSETS_DIR
               R"(/settings/game_settings.json", "catalogue": {"currencies": [{"code": "coin", "gifted_at_registration": 100}]}}}})";
        store = SqliteBackendStore::Open(dir.Path() / "backend.sqlite");
        service =
            std::make_unique<BackendService>(*BackendSeed::Load(dir.Path() / "seed.json", &error), *store,
                                             [] { return QNCore::Utils::TimeUtils::GetEpochTimeMills(); });
        RequestRecord record;
        // Registration goes out with an empty player, as none exists yet; the answer supplies the
        // id and creation key.
        const BackendAnswer created = service->Handle(calls.Make("POST", "/live/users", {}, {}), record);
        const QNCore::JsonValue resources = testing::Inner(created.Body(0))["resources"];
        player = {resources["order"][size_t{0}].AsString(), resources["creation_key"].AsString()};
    }

    void Call(benchmark::State& state, const BackendRequest& request, int wantCode) {
        RequestRecord record;
        const BackendAnswer answer = service->Handle(request, record);
        // The body is asked for inside the timed call, so producing its text is part of the
        // figure.
        const std::string body = answer.Body(0);
        benchmark::DoNotOptimize(body.data());
        // Without this check a refused call would pass for a fast one.
        if (answer.Code() != wantCode) state.SkipWithError(answer.Message().c_str());
    }
};

void BM_BackendSignedGetBank(benchmark::State& state) {
    Backend backend;
    // Made once ahead of the loop, so the client's side of the signing is not timed.
    const BackendRequest request = backend.calls.Make("GET", "/live/bank", {}, backend.player);
    for (auto _ : state) backend.Call(state, request, 200);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackendSignedGetBank);

void BM_BackendSettingsAnswer(benchmark::State& state) {
    Backend backend;
    const BackendRequest request = backend.calls.Make("GET", "/live/games-settings", {}, backend.player);
    for (auto _ : state) backend.Call(state, request, 200);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BackendSettingsAnswer);

void BM_BackendBatchCommitted(benchmark::State& state) {
    Backend backend;
    int64_t index = 0;
    for (auto _ : state) {
        // Making the request is the client's work and stays out of the time; the index and the
        // call's clock move on so that each batch is a new one.
        state.PauseTiming();
        ++index;
        backend.calls.time++;
        const BackendRequest request =
            backend.calls.Make("POST", "/live/partial-online-data",
                               JsonTable{{"queue", JsonList{testing::Mutation(index, 1)}}}, backend.player);
        state.ResumeTiming();
        backend.Call(state, request, 200);
    }
    state.SetItemsProcessed(state.iterations());
}
// Waiting for the disk uses hardly any CPU time, so the rate has to come from real time.
BENCHMARK(BM_BackendBatchCommitted)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
