// The peer for the JSON benchmarks: nlohmann-json parsing and writing the same 100 KB document.
// Built only where the library is installed; CodecBench.cpp prints the ratios.
#include "JsonBenchDocument.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

void BM_PeerParse100KB(benchmark::State& state) {
    const std::string& text = skid::bench::JsonBenchDocument();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            state.SkipWithError("the document did not parse");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PeerParse100KB);

// ensure_ascii: escapes every non-ASCII character as \u, as our writer does, so both do the same work.
void BM_PeerDump100KB(benchmark::State& state) {
    const std::string& text = skid::bench::JsonBenchDocument();
    const auto value = nlohmann::json::parse(text, nullptr, false);
    for (auto _ : state) {
        auto written = value.dump(-1, ' ', true);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PeerDump100KB);

}  // namespace
