// The operator console's pages on a back-end of 10,000 players (each with a country, a vendor id,
// an A/B group and three analytics events): the overview, a player search by vendor id and by
// country, the last page of the list, a player's page and the A/B figures. Without sockets: the
// pages' own cost on the SQLite store.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "backend/BackendService.h"
#include "backend/BackendTesting.h"
#include "backend/ConsolePages.h"
#include "backend/FaultScript.h"
#include "backend/RequestStats.h"
#include "backend/SqliteBackendStore.h"
#include "core/utils/TimeUtils.h"
#include "support/TempDir.h"

namespace {

using namespace QNBackend;
using QNCore::JsonList;
using QNCore::JsonTable;

// Times the console's page functions on one large back-end that all the benchmarks share. The
// first call of Backend() builds it: a group of threads takes player numbers from a common
// counter, and Seed sends each player's calls through the service, as a client's would go. The
// benchmarks then ask ConsolePages for a page directly and discard it. Since they share the data,
// a change to the seeding alters every figure, and the search checks depend on its numbering.
constexpr int PLAYERS = 10000;
constexpr int SEEDING_THREADS = 16;  // calls waiting for the store share its commits

// The pages are built on the service, the faults and the statistics, so they are declared after
// them and destroyed before them; the directory goes last of all, after the store that has its
// file there.
struct SeededBackend {
    skid::testing::TempDir dir;
    std::unique_ptr<SqliteBackendStore> store;
    std::unique_ptr<BackendService> service;
    FaultScript faults;
    RequestStats stats;
    std::unique_ptr<ConsolePages> pages;
    std::vector<std::string> ids;

    SeededBackend() {
        std::string error;
        std::ofstream(dir.Path() / "seed.json")
            << R"({"environments": {"live": {"settings": ")" SKIDLINE_ASSETS_DIR
               R"(/settings/game_settings.json", "catalogue": {"currencies": [{"code": "coin", "gifted_at_registration": 100}]}}}})";
        store = SqliteBackendStore::Open(dir.Path() / "backend.sqlite");
        service =
            std::make_unique<BackendService>(*BackendSeed::Load(dir.Path() / "seed.json", &error), *store,
                                             [] { return QNCore::Utils::TimeUtils::GetEpochTimeMills(); });
        pages = std::make_unique<ConsolePages>(*service, faults, nullptr, &stats);
        // Sized before the threads start: each then writes only its own elements and the vector
        // never moves, so no lock is needed.
        ids.resize(PLAYERS);
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < SEEDING_THREADS; ++t)
            threads.emplace_back([&, t] {
                // One per thread, because Seed advances its clock without a lock; the install id
                // differs by thread too.
                testing::CallMaker calls;
                calls.installId = "bench-" + std::to_string(t);
                // The atomic increment gives each number to exactly one thread. Every thread stops
                // at its first number past the end, so the counter finishes at 10,016.
                for (int i; (i = next++) < PLAYERS;) ids[static_cast<size_t>(i)] = Seed(calls, i);
            });
        // The threads use this object and the local counter by reference, so they have to end
        // before the constructor does.
        for (auto& thread : threads) thread.join();
    }

    // Sends three calls in order: registration, which yields the id and key that the others need,
    // then the country, then the events. The call clock moves on before each one. Returns the new
    // player's id.
    std::string Seed(testing::CallMaker& calls, int i) {
        static const char* COUNTRIES[] = {"GB", "FI", "DE", "US", "BR", "JP", "IN", "FR"};
        RequestRecord record;
        calls.time++;
        // The payload is made separately from the request so that the vendor id and the group can
        // be added before the request is formed from it.
        JsonTable payload = calls.Payload("/live/users", {}, {});
        payload.Set("vendor_id", "vendor-" + std::to_string(i));
        // Odd numbers get A and even ones B, 5,000 players each.
        payload.Set("client_ab_groups", JsonTable{{"skidline_neutral_1", i % 2 ? "A" : "B"}});
        const BackendAnswer created =
            service->Handle(calls.FromPayload("POST", "/live/users", payload, ""), record);
        const QNCore::JsonValue resources = testing::Inner(created.Body(0))["resources"];
        const testing::TestPlayer player{resources["order"][size_t{0}].AsString(),
                                         resources["creation_key"].AsString()};
        calls.time++;
        service->Handle(
            calls.Make("PUT", "/live/users/" + player.id, JsonTable{{"country", COUNTRIES[i % 8]}}, player),
            record);
        JsonList events;
        // Two game-over events and one session length per player, 30,000 in all. Player 7777 gets
        // level numbers 17, 18 and 19.
        for (int e = 0; e < 3; ++e)
            events.emplace_back(
                JsonTable{{"event_type", e == 2 ? "session_length" : "zelvoro_game_over_stats"},
                          {"device_time_ms", int64_t{1000} + e},
                          {"order", e},
                          {"parameters", JsonTable{{"level_number", i % 20 + e}}}});
        calls.time++;
        service->Handle(
            calls.Make("POST", "/live/analytics_events", JsonTable{{"events", std::move(events)}}, player),
            record);
        return player.id;
    }
};

SeededBackend& Backend() {
    // Built on first use and kept until the program exits. Each benchmark calls Backend() ahead of
    // its loop, so the seeding is never timed.
    static SeededBackend backend;
    return backend;
}

void BM_ConsoleOverview(benchmark::State& state) {
    auto& backend = Backend();
    for (auto _ : state) {
        auto page = backend.pages->Overview("live");
        // Checked on the page itself, so a back-end whose seeding partly failed is reported and
        // not measured.
        if (page["players"].AsInt() != PLAYERS) state.SkipWithError("the players were not all seeded");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ConsoleOverview)->Unit(benchmark::kMillisecond);

void BM_ConsolePlayerSearchByVendorId(benchmark::State& state) {
    auto& backend = Backend();
    for (auto _ : state) {
        auto page = backend.pages->Players("live", "vendor-7777", 1, 50);
        // Vendor ids end at vendor-9999, so no other one contains this text and exactly one match
        // is right.
        if (page["total"].AsInt() != 1) state.SkipWithError("the vendor id was not found");
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ConsolePlayerSearchByVendorId)->Unit(benchmark::kMillisecond);

void BM_ConsolePlayerSearchByCountry(benchmark::State& state) {
    auto& backend = Backend();
    // FI goes to every eighth player, 1,250 in all, of which one page of 50 is asked for.
    for (auto _ : state) benchmark::DoNotOptimize(backend.pages->Players("live", "fi", 1, 50));
}
BENCHMARK(BM_ConsolePlayerSearchByCountry)->Unit(benchmark::kMillisecond);

void BM_ConsolePlayerListLastPage(benchmark::State& state) {
    auto& backend = Backend();
    // 10,000 players at 50 a page make page 200 the last, counting from 1. The division is exact
    // only while PLAYERS is a multiple of 50.
    for (auto _ : state) benchmark::DoNotOptimize(backend.pages->Players("live", "", PLAYERS / 50, 50));
}
BENCHMARK(BM_ConsolePlayerListLastPage)->Unit(benchmark::kMillisecond);

void BM_ConsolePlayerPage(benchmark::State& state) {
    auto& backend = Backend();
    // A player from the middle of the numbering; all were seeded with the same number of events.
    for (auto _ : state) benchmark::DoNotOptimize(backend.pages->Player("live", backend.ids[PLAYERS / 2]));
}
BENCHMARK(BM_ConsolePlayerPage)->Unit(benchmark::kMillisecond);

void BM_ConsoleAbTests(benchmark::State& state) {
    auto& backend = Backend();
    for (auto _ : state) benchmark::DoNotOptimize(backend.pages->AbTests("live"));
}
BENCHMARK(BM_ConsoleAbTests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
