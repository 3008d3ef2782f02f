// The server cache file at the size a player's cache reaches: the settings document, 500 products
// and 200 answers of three hits each. The write runs on the main thread at every pause, so its
// median and 99th percentile are frame time; the load runs once at start. The label gives the
// file's size.
#include "core/json/JsonSerializer.h"
#include "platform/storage/Files.h"
#include "server/ResponseObjectHandler.h"
#include "server/ServerCache.h"
#include "server/ServerObjectFactory.h"
#include "server/ServerObjectFields.h"
#include "settings/GameSettings.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using QNServer::ServerCache;

// Builds a filled server cache and times its two disk paths. Fill puts the settings, the products
// and then the answers that refer to them into a BenchCache, whose files live in a temporary
// directory. The write benchmark serialises such a cache; the load benchmark writes the file once
// and reads it into a second, empty cache that shares the first one's factory, clock and files.
// Both take one iteration per repetition, so every repetition is a sample of its own for the
// percentile.
constexpr int PRODUCTS = 500;
constexpr int ANSWERS = 200;
constexpr int HITS_PER_ANSWER = 3;
constexpr int REPETITIONS = 40;

// A catalogue product of the size the market's records have: names, prices, a category, tags.
class BenchProduct final : public QNServer::ServerObjectDocument {
public:
    std::string code;
    std::string name;
    std::string description;
    std::string category;
    int32_t price = 0;
    std::string currency;
    bool consumable = false;
    QNServer::FieldList<std::string> tags;
    QNServer::FieldDictionary<int32_t> contents;

    // Runs the base's mappings first, then pairs each name with a member pointer; a field added to
    // the class needs its own entry here to be mapped.
    static void AddMappings(QNServer::ServerObjectMappings& mappings) {
        ServerObjectDocument::AddMappings(mappings);
        mappings.AddMapping("code", &BenchProduct::code);
        mappings.AddMapping("name", &BenchProduct::name);
        mappings.AddMapping("description", &BenchProduct::description);
        mappings.AddMapping("category", &BenchProduct::category);
        mappings.AddMapping("price", &BenchProduct::price);
        mappings.AddMapping("currency", &BenchProduct::currency);
        mappings.AddMapping("consumable", &BenchProduct::consumable);
        mappings.AddMapping("tags", &BenchProduct::tags);
        mappings.AddMapping("contents", &BenchProduct::contents);
    }
    // Virtual, so that a product held through a base pointer is still handled with its own fields.
    const QNServer::ServerObjectMappings& GetMappings() const override {
        return QNServer::ServerObjectMappings::For<BenchProduct>();
    }
};

// Members are initialised in the order they are declared: the directory, factory and clock come
// before the files and cache built on them, and outlive them on destruction.
struct BenchCache {
    BenchCache() : files(dir.Path() / "assets", dir.Path() / "data"), cache(factory, time) {
        factory.RegisterType<QNSettings::GameSettings>("game");
        // The same name that Fill puts in each product's objectType.
        factory.RegisterType<BenchProduct>("product");
        ServerCache::Storage storage;
        // Only a pointer is handed over, so files has to outlive the cache.
        storage.files = &files;
        cache.SetStorage(std::move(storage));
    }
    skid::testing::TempDir dir;
    QNServer::ServerObjectFactory factory;
    QNServer::ServerTime time;
    skid::Files files;
    ServerCache cache;
};

void Fill(BenchCache& bench) {
    std::ifstream in(std::string(SKIDLINE_ASSETS_DIR) + "/settings/game_settings.json");
    auto document = QNCore::JsonSerializer::JsonDecode(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    auto settings = std::make_shared<QNSettings::GameSettings>();
    // If the document does not decode, the settings object stays as constructed and filling goes
    // on.
    if (document) settings->ParseResponse(std::move(*document), true);
    settings->SetWriteToDisk();
    bench.cache.SetObject("settings", settings);
    for (int i = 0; i < PRODUCTS; ++i) {
        auto product = std::make_shared<BenchProduct>();
        product->objectID = "product_" + std::to_string(i);
        product->objectType = "product";
        product->updatedOn = 1'766'000'000'000 + i;
        product->code = "car_pack_" + std::to_string(i);
        product->name = "Car pack " + std::to_string(i);
        product->description = "A pack of coins and a car skin for the garage, number " + std::to_string(i);
        product->category = "category_" + std::to_string(i % 10);
        product->price = 100 + i;
        product->currency = "coin";
        product->tags = std::vector<std::string>{"featured", "car", "pack"};
        product->contents = std::map<std::string, int32_t>{{"coin", 500 + i}, {"skin", 1}};
        product->SetWriteToDisk();
        bench.cache.SetObject(product->objectID, product);
    }
    for (int i = 0; i < ANSWERS; ++i) {
        std::vector<std::string> hits;
        for (int h = 0; h < HITS_PER_ANSWER; ++h)
            hits.push_back("product_" + std::to_string((i * 7 + h) % PRODUCTS));
        auto answer = std::make_shared<QNServer::ResponseObjectHandler>(
            bench.cache, hits, std::vector<std::string>{"settings"}, i);
        answer->SetWriteToDisk(true);
        bench.cache.AddRequest("answer-key-" + std::to_string(i), answer);
    }
}

double Percentile99(const std::vector<double>& values) {
    // Works on a copy, since the library passes the samples as const. The index is the count times
    // 0.99, rounded down: 40 samples give 39, the last one, so at this number of repetitions the
    // result is the slowest run. It takes more than 100 samples for the index to fall below the
    // last.
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0.0
                          : sorted[std::min(sorted.size() - 1, static_cast<size_t>(sorted.size() * 0.99))];
}

void BM_WriteCache(benchmark::State& state) {
    // Built afresh in each repetition and outside the timed loop, so the write measured is the
    // first one of a newly filled cache.
    BenchCache bench;
    Fill(bench);
    for (auto _ : state) benchmark::DoNotOptimize(bench.cache.WriteOutSerializeCache(false));
    // Read back after the timing, only for its size; a file that cannot be read reports 0.
    const auto size = bench.files.ReadData(ServerCache::CACHE_FILE);
    state.counters["file_bytes"] = static_cast<double>(size ? size->size() : 0);
}
// The statistics are taken across repetitions. With more iterations in each, a sample would be a
// mean, and a single slow write would vanish in it.
BENCHMARK(BM_WriteCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);

void BM_LoadCache(benchmark::State& state) {
    BenchCache written;
    Fill(written);
    written.cache.WriteOutSerializeCache(false);
    for (auto _ : state) {
        state.PauseTiming();
        {
            // A new reader starts empty, so LoadCache has to create every object from the file.
            ServerCache reader(written.factory, written.time);
            ServerCache::Storage storage;
            storage.files = &written.files;
            reader.SetStorage(std::move(storage));
            state.ResumeTiming();
            reader.LoadCache();
            benchmark::DoNotOptimize(reader.GetNumObjects());
            // Stops the clock before the block ends, because destroying the reader and all it
            // loaded would otherwise count as loading.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCache)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(REPETITIONS)
    ->ComputeStatistics("p99", Percentile99)
    ->ReportAggregatesOnly(true);

}  // namespace
