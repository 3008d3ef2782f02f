// Cost of the service's codecs: a save-data bucket through BucketBase (JSON, gzip, Base64, and the
// wrapper), and the JSON reader and writer on a 100 KB document and on the game's settings document,
// with the heap a decoded document holds. Where peer libraries are built in (JsonPeerBench.cpp,
// RapidJsonPeerBench.cpp), the run ends with our time over each peer's for the same work.
#include "AllocationCounter.h"
#include "JsonBenchDocument.h"

#include "core/json/JsonSerializer.h"
#include "core/savedata/BucketBase.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;
using QNCore::SaveData::BucketBase;

// Drives the save-data and JSON codecs in both directions and compares the JSON times with peer
// libraries. The bucket benchmarks use a generated table; the JSON ones share Decode and Encode,
// which take the document's text. The program has its own main so that it can install
// PeerRatioReporter, which notes each benchmark's time by name as results arrive and prints the
// ratios once all have run.
constexpr int BUCKET_ENTRIES = 1000;

// Values as the game stores them: ints, floats, longs as decimal strings, bools as 0 or 1, texts.
JsonTable MixedBucket() {
    JsonTable table;
    table.Reserve(BUCKET_ENTRIES);
    for (int i = 0; i < BUCKET_ENTRIES; ++i) {
        const std::string number = std::to_string(i);
        // The remainder spreads the five kinds evenly, 200 entries each: entry 5 is Coins_5 with
        // 1185, entry 6 is BestTime_6 with 30.75.
        switch (i % 5) {
            case 0:
                table.Set("Coins_" + number, 1000 + 37 * i);
                break;
            case 1:
                table.Set("BestTime_" + number, 30.0f + 0.125f * static_cast<float>(i));
                break;
            case 2:
                table.Set("LastPlayed_" + number,
                          std::to_string(int64_t{1'700'000'000'000} + 86'400'017 * i));
                break;
            case 3:
                table.Set("Unlocked_" + number, i % 2);
                break;
            default:
                // The quotes have to be escaped in JSON, and the last two bytes are the UTF-8 form
                // of an accented e, so these texts are more than plain ASCII copying.
                table.Set("Nickname_" + number, "Driver \"" + number + "\" caf\xc3\xa9");
                break;
        }
    }
    return table;
}

void BM_BucketEncode1000(benchmark::State& state) {
    const JsonTable table = MixedBucket();
    // Zero doubles as the mark of a failed encode, which is checked once after the loop to keep
    // the timed part small.
    size_t entryBytes = 0;
    for (auto _ : state) {
        auto entry = BucketBase::Encode(table);
        entryBytes = entry ? entry->size() : 0;
        benchmark::DoNotOptimize(entry);
    }
    if (entryBytes == 0) state.SkipWithError("the bucket did not encode");
    // Items are entries, not buckets, so the rate reads as entries per second.
    state.SetItemsProcessed(state.iterations() * BUCKET_ENTRIES);
    state.counters["entry_bytes"] = static_cast<double>(entryBytes);
}
BENCHMARK(BM_BucketEncode1000);

void BM_BucketDecode1000(benchmark::State& state) {
    const std::string entry = BucketBase::Encode(MixedBucket()).value_or("");
    for (auto _ : state) {
        auto table = BucketBase::Decode(entry);
        // The size is compared too, so a bucket that decodes only in part does not pass as a quick
        // one.
        if (!table || table->Size() != BUCKET_ENTRIES) {
            state.SkipWithError("the bucket did not decode");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * BUCKET_ENTRIES);
    state.counters["entry_bytes"] = static_cast<double>(entry.size());
}
BENCHMARK(BM_BucketDecode1000);

void Decode(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto value = JsonSerializer::JsonDecode(text);
        if (!value) {
            state.SkipWithError("the document did not decode");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    // Input bytes times iterations, from which the library works out the bytes per second.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["document_bytes"] = static_cast<double>(text.size());
    // A separate decode after the timed loop, as counting adds work to each allocation.
    skid::bench::ReportAllocations(state, skid::bench::CountAllocations([&] {
                                       auto* value =
                                           new std::optional<JsonValue>(JsonSerializer::JsonDecode(text));
                                       return [value] { delete value; };
                                   }));
}

void Encode(benchmark::State& state, const std::string& text) {
    // Decoded once before the loop, so only the writing is timed. A text that does not decode
    // leaves a default value to be written.
    const JsonValue value = JsonSerializer::JsonDecode(text).value_or(JsonValue());
    for (auto _ : state) {
        auto written = JsonSerializer::JsonEncode(value);
        if (!written) {
            state.SkipWithError("the document did not encode");
            break;
        }
        benchmark::DoNotOptimize(written);
    }
    // The rate is based on the source text, not on what was written, so it has the same base as
    // Decode's even if the writer's text has another length.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_JsonDecode100KB(benchmark::State& state) {
    Decode(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_JsonDecode100KB);

void BM_JsonEncode100KB(benchmark::State& state) {
    Encode(state, skid::bench::JsonBenchDocument());
}
BENCHMARK(BM_JsonEncode100KB);

void BM_JsonDecodeSettings(benchmark::State& state) {
    // No return is needed: an error set before the loop makes the library run it zero times.
    // Decode's counting pass still runs once, on the empty text.
    if (skid::bench::JsonSettingsDocument().empty()) state.SkipWithError("the settings document is missing");
    Decode(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_JsonDecodeSettings);

void BM_JsonEncodeSettings(benchmark::State& state) {
    if (skid::bench::JsonSettingsDocument().empty()) state.SkipWithError("the settings document is missing");
    Encode(state, skid::bench::JsonSettingsDocument());
}
BENCHMARK(BM_JsonEncodeSettings);

// Our benchmark and the peer's for the same work (JsonPeerBench.cpp).
struct PeerPair {
    const char* peerName;
    const char* work;
    // This and peer are the names the benchmarks are registered under. They are matched as text,
    // so a renamed benchmark silently loses its ratio.
    const char* ours;
    const char* peer;
};
// Pairs of one peer have to stay together, because Finalize prints a heading whenever the peer's
// name changes. One of our benchmarks may stand in several pairs, as BM_JsonDecode100KB does.
constexpr PeerPair PEER_PAIRS[] = {
    {"nlohmann-json", "decode 100 KB", "BM_JsonDecode100KB", "BM_PeerParse100KB"},
    {"nlohmann-json", "encode 100 KB", "BM_JsonEncode100KB", "BM_PeerDump100KB"},
    {"nlohmann-json", "decode settings", "BM_JsonDecodeSettings", "BM_PeerParseSettings"},
    {"nlohmann-json", "encode settings", "BM_JsonEncodeSettings", "BM_PeerDumpSettings"},
    {"RapidJSON", "decode 100 KB", "BM_JsonDecode100KB", "BM_RapidJsonParse100KB"},
    {"RapidJSON", "decode 100 KB (full precision)", "BM_JsonDecode100KB",
     "BM_RapidJsonParseFullPrecision100KB"},
    {"RapidJSON", "encode 100 KB", "BM_JsonEncode100KB", "BM_RapidJsonWrite100KB"},
    {"RapidJSON", "decode settings", "BM_JsonDecodeSettings", "BM_RapidJsonParseSettings"},
    {"RapidJSON", "decode settings (full precision)", "BM_JsonDecodeSettings",
     "BM_RapidJsonParseFullPrecisionSettings"},
    {"RapidJSON", "encode settings", "BM_JsonEncodeSettings", "BM_RapidJsonWriteSettings"},
};

// The console table, then a line per pair that ran: our CPU time per iteration over the peer's,
// from the median when the run has repetitions. CPU time, not real time: the benchmarks run on one
// thread, and on a shared machine real time also counts the time other programs had the core.
class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    // Prints the usual table first, then keeps the times for Finalize.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A failed run has no meaningful time, and zero iterations would divide by zero below.
            if (run.error_occurred || run.iterations == 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // The other aggregates, such as the mean and the deviation, carry the same run name
            // and would overwrite each other in the map.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto& seconds = median ? m_medianSeconds : m_iterationSeconds;
            // The accumulated time is a total: 0.5 s over 1,000 iterations is stored as 0.0005.
            // Single repetitions share a key, so the last one stays.
            seconds[run.run_name.str()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        std::string_view header;
        for (const PeerPair& pair : PEER_PAIRS) {
            const auto ours = SecondsPerIteration(pair.ours);
            const auto peer = SecondsPerIteration(pair.peer);
            // A pair is left out unless both halves ran, as under a filter or without the peer's
            // library; a peer with no complete pair gets no heading either.
            if (!ours || !peer) continue;
            if (header != pair.peerName)
                out << "\nours / peer (" << pair.peerName
                    << "), CPU time per iteration; below 1 is faster:\n";
            header = pair.peerName;
            // With 300 us for ours and 400 us for the peer this prints 0.75; the factor turns
            // seconds into microseconds.
            out << "  " << pair.work << ": " << *ours / *peer << "  (" << *ours * 1e6 << " us / "
                << *peer * 1e6 << " us)\n";
        }
    }

private:
    std::optional<double> SecondsPerIteration(const std::string& name) const {
        // Medians are searched first, so a single repetition's time counts only when there is no
        // median.
        for (const auto* seconds : {&m_medianSeconds, &m_iterationSeconds}) {
            if (const auto found = seconds->find(name); found != seconds->end()) return found->second;
        }
        return std::nullopt;
    }

    std::map<std::string, double> m_medianSeconds;
    std::map<std::string, double> m_iterationSeconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv; anything left is a mistyped option, which
    // ends the program before a long run starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour codes go only to a terminal, so redirected output stays plain text.
    PeerRatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                     : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
