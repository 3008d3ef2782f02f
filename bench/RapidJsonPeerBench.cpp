// The second peer for the JSON benchmarks: RapidJSON reading and writing the same documents as ours.
// Built only where its headers are installed; CodecBench.cpp prints the ratios.
#include "AllocationCounter.h"
#include "JsonBenchDocument.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// RapidJSON's pool takes its blocks from malloc; for the heap counts it takes them through operator
// new, which AllocationCounter.cpp counts. Only the counted parse uses it.
class NewAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size ? ::operator new(size) : nullptr; }
    void* Realloc(void* block, size_t oldSize, size_t newSize) {
        if (newSize == 0) {
            ::operator delete(block);
            return nullptr;
        }
        void* grown = ::operator new(newSize);
        if (block) std::memcpy(grown, block, std::min(oldSize, newSize));
        ::operator delete(block);
        return grown;
    }
    static void Free(void* block) { ::operator delete(block); }
};
using CountedDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<NewAllocator>, NewAllocator>;

template <unsigned FLAGS>
void Parse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        rapidjson::Document document;  // its own memory pool per document, as a caller keeps it
        document.Parse<FLAGS>(text.data(), text.size());
        if (document.HasParseError()) {
            state.SkipWithError("the document did not parse");
            break;
        }
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    const skid::bench::AllocationCounts counts = skid::bench::CountAllocations([&] {
        auto* document = new CountedDocument;
        document->Parse<FLAGS>(text.data(), text.size());
        return [document] { delete document; };
    });
    skid::bench::ReportAllocations(state, counts);
}

// ASCII output: every non-ASCII character as \u, as our writer does, so both do the same work.
void Write(benchmark::State& state, const std::string& text) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::ASCII<>> writer(buffer);
        document.Accept(writer);
        std::string written(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// Default flags: its fast number reading, which may miss the nearest double by an ulp or so.
void BM_RapidJsonParse100KB(benchmark::State& state) {
    Parse<rapidjson::kParseDefaultFlags>(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_RapidJsonParse100KB);

// Correctly rounded numbers, as our reader reads them.
void BM_RapidJsonParseFullPrecision100KB(benchmark::State& state) {
    Parse<rapidjson::kParseFullPrecisionFlag>(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_RapidJsonParseFullPrecision100KB);

void BM_RapidJsonWrite100KB(benchmark::State& state) {
    Write(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_RapidJsonWrite100KB);

void BM_RapidJsonParseSettings(benchmark::State& state) {
    Parse<rapidjson::kParseDefaultFlags>(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_RapidJsonParseSettings);

void BM_RapidJsonParseFullPrecisionSettings(benchmark::State& state) {
    Parse<rapidjson::kParseFullPrecisionFlag>(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_RapidJsonParseFullPrecisionSettings);

void BM_RapidJsonWriteSettings(benchmark::State& state) {
    Write(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_RapidJsonWriteSettings);

}  // namespace
