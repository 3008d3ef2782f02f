// The first peer for the JSON benchmarks: nlohmann-json parsing and writing the same documents as
// ours. Built only where the library is installed; CodecBench.cpp prints the ratios.
#include "AllocationCounter.h"
#include "JsonBenchDocument.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            state.SkipWithError("the document did not parse");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    skid::bench::ReportAllocations(state, skid::bench::CountAllocations([&] {
                                       auto* value =
                                           new nlohmann::json(nlohmann::json::parse(text, nullptr, false));
                                       return [value] { delete value; };
                                   }));
}

// ensure_ascii: escapes every non-ASCII character as \u, as our writer does, so both do the same work.
void Dump(benchmark::State& state, const std::string& text) {
    const auto value = nlohmann::json::parse(text, nullptr, false);
    for (auto _ : state) {
        auto written = value.dump(-1, ' ', true);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_PeerParse100KB(benchmark::State& state) {
    Parse(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_PeerParse100KB);

void BM_PeerDump100KB(benchmark::State& state) {
    Dump(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_PeerDump100KB);

void BM_PeerParseSettings(benchmark::State& state) {
    Parse(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_PeerParseSettings);

void BM_PeerDumpSettings(benchmark::State& state) {
    Dump(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_PeerDumpSettings);

}  // namespace
