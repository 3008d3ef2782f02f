#pragma once

#include <string>

namespace skid::bench {

// bytes: the least size of the benchmark document.
inline constexpr size_t JSON_BENCH_DOCUMENT_BYTES = 100 * 1024;

// The codec benchmarks' document, the same text for our reader and for the peer's: the writer's
// text of about 100 KB of player records (nested tables, lists, ints, longs, floats, doubles, bools,
// nulls, strings with quotes, backslashes, control characters and non-ASCII letters). Built once from
// a fixed seed, so every run and machine measures the same bytes.
const std::string& JsonBenchDocument();

// The game's shipped settings document (assets/settings/game_settings.json) as the game reads it at
// start: about 7 KB of indented text. Empty when the file cannot be read.
const std::string& JsonSettingsDocument();

}  // namespace skid::bench
