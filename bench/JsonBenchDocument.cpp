/*
 * Supplies the JSON benchmarks with their two input texts. The generated one comes from records
 * drawn from a seeded random source, encoded one at a time to measure their size and then once
 * more together as one document; the other is read from the assets directory. Each text is made on
 * the first request and kept in a function-local static, so later calls cost nothing but the
 * lookup.
 */
#include "JsonBenchDocument.h"

#include "core/json/JsonSerializer.h"
#include "platform/math/Random.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace skid::bench {

namespace {

using QNCore::JsonList;
using QNCore::JsonSerializer;
using QNCore::JsonTable;
using QNCore::JsonValue;

constexpr uint64_t DOCUMENT_SEED = 20240611;

constexpr std::array<const char*, 8> NAMES = {"Ana",
                                              "Bj\xc3\xb6rn",
                                              "Chlo\xc3\xa9",
                                              "Dmitri \"The Drift\"",
                                              "\xe5\xb1\xb1\xe7\x94\xb0",
                                              "Eve\\Night",
                                              "Fran\xc3\xa7ois\t(FR)",
                                              "Gus \xf0\x9f\x8f\x8e"};
constexpr std::array<const char*, 6> TAGS = {
    "fast", "drifter", "night\nrider", "collector", "r\xc3\xa9sum\xc3\xa9", "\"pro\""};
constexpr std::array<const char*, 4> MODELS = {"Comet GT", "Mule 4x4", "Vespa \xc2\xbd", "Rocket/X"};

// The sequence of random draws decides the text: adding, removing or reordering one changes this
// record and those after it.
JsonValue Record(int index, Random& random) {
    JsonList laps;
    const int lapCount = random.Range(3, 7);
    for (int lap = 0; lap < lapCount; ++lap) laps.emplace_back(random.Range(20.0f, 95.0f));

    JsonList tags;
    const int tagCount = random.Range(0, 5);
    // The bound 6 is the size of TAGS, so the two must change together.
    for (int tag = 0; tag < tagCount; ++tag) tags.emplace_back(TAGS[static_cast<size_t>(random.Range(0, 6))]);

    JsonTable nitro{{"level", random.Range(0, 10)}, {"charge", random.Value()}};
    JsonTable upgrades{
        {"engine", random.Range(0, 10)}, {"tyres", random.Range(0, 10)}, {"nitro", std::move(nitro)}};
    JsonList colour{random.Range(0, 256), random.Range(0, 256), random.Range(0, 256)};
    JsonTable car{{"model", MODELS[static_cast<size_t>(index) % MODELS.size()]},
                  {"colour", std::move(colour)},
                  {"upgrades", std::move(upgrades)}};

    JsonTable record;
    record.Set("id", index);
    // The 64-bit literals keep the sum out of int range trouble: index 2 gives 1700000015838.
    record.Set("uid", int64_t{1'700'000'000'000} + int64_t{7919} * index);
    record.Set("name",
               std::string(NAMES[static_cast<size_t>(index) % NAMES.size()]) + " #" + std::to_string(index));
    record.Set("score", random.Range(0.0f, 100000.0f));
    // Dividing as double gives digits that a float could not hold.
    record.Set("ratio", static_cast<double>(random.Value()) / 3.0);
    record.Set("active", index % 3 != 0);
    record.Set("note", nullptr);
    record.Set("tags", std::move(tags));
    record.Set("laps", std::move(laps));
    record.Set("car", std::move(car));
    return record;
}

std::string BuildDocument() {
    Random random(DOCUMENT_SEED);
    JsonList records;
    size_t bytes = 0;
    // Counts only the records, so the wrapping table comes on top of the minimum size.
    for (int index = 0; bytes < JSON_BENCH_DOCUMENT_BYTES; ++index) {
        JsonValue record = Record(index, random);
        // Measured before the move below empties the record. A failed encoding still adds 2, so
        // the loop ends.
        bytes += JsonSerializer::JsonEncode(record).value_or("").size() + 2;  // and the ", " after it
        records.push_back(std::move(record));
    }
    JsonTable document{{"version", "1.1.1.673"}, {"kind", "leaderboard"}, {"records", std::move(records)}};
    return JsonSerializer::JsonEncode(JsonValue(std::move(document))).value_or("");
}

std::string ReadSettingsDocument() {
    std::ifstream file(std::string(SKIDLINE_ASSETS_DIR) + "/settings/game_settings.json", std::ios::binary);
    std::ostringstream text;
    // If the file did not open, nothing is inserted and the result is an empty string.
    text << file.rdbuf();
    return text.str();
}

}  // namespace

const std::string& JsonSettingsDocument() {
    // An empty result is kept too; the file is not tried again.
    static const std::string document = ReadSettingsDocument();
    return document;
}

const std::string& JsonBenchDocument() {
    static const std::string document = BuildDocument();
    return document;
}

}  // namespace skid::bench
