// Analytics: what recording one event costs the game (the open page rewritten before the call
// returns, a synced page every thirty), and a whole headless race with the analytics handler
// against the same race with the recording form in its place.
#include "analytics/AnalyticsHandler.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/PreferenceStore.h"
#include "scenes/GameSession.h"
#include "support/RecordingAnalytics.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path Scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("skidline-analytics-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_RecordOneEvent(benchmark::State& state) {
    skid::Log::SetLevel("error");
    const auto dir = Scratch("event");
    skid::Files files(dir, dir);
    skid::PreferenceStore preferences(dir / "prefs.db");
    QNCore::NullServer server;
    QNAnalytics::AnalyticsHandler::Services services;
    services.pelto.storage = {&preferences, &files, &server};
    QNAnalytics::AnalyticsHandler handler(services);
    handler.Initialize(std::nullopt);  // no player: every batch stays on disk
    QNCore::AnalyticsParams params;
    params.Set("level_number", 4);
    params.Set("level_id", "track 05");
    params.Set("currency_earned", 62);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        handler.SendEvent("zelvoro_game_over_stats", params);
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecordOneEvent)->Iterations(3000)->Unit(benchmark::kMicrosecond);

double RaceSeconds(bool recordingForm) {
    const auto dir = Scratch(recordingForm ? "recording" : "handler");
    const auto start = std::chrono::steady_clock::now();
    {
        QNScenes::GameSession game(
            {.dataDirectory = dir, .assetsDirectory = SKIDLINE_ASSETS_DIR, .seed = 1, .autopilot = true});
        game.Start();
        std::optional<QNCore::ScopedRecordingAnalytics> recording;
        if (recordingForm) recording.emplace();
        bool over = false;
        skid::Connection onRaceOver =
            QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { over = true; });
        game.TickUntil([&] { return over; }, 60 * 600);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(dir);
    return seconds;
}

// The first race of a new player, from boot; the recording form replaces the handler once the game
// has started, so both runs boot the same way.
void BM_HeadlessRaceAnalyticsAgainstRecording(benchmark::State& state) {
    skid::Log::SetLevel("error");
    double handler = 0.0, recording = 0.0;
    for (auto _ : state) {
        handler += RaceSeconds(false);
        recording += RaceSeconds(true);
    }
    state.counters["handler_s"] = handler / static_cast<double>(state.iterations());
    state.counters["recording_s"] = recording / static_cast<double>(state.iterations());
    state.counters["ratio"] = handler / recording;
}
BENCHMARK(BM_HeadlessRaceAnalyticsAgainstRecording)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
