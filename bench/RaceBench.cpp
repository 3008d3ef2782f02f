// A whole headless race through the real game, as `skidline --headless` plays it: boot from the
// first scene on a saved game at the given level, the start screen, the autopilot's Play, the
// countdown, the race on Bullet and the finish. Reported as simulated seconds per wall second (the
// frames' real time, which a player would sit through, and the game's scaled time) and the
// process's peak resident memory.
#include "autopilot/Autopilot.h"
#include "core/Tessam.h"
#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/spline/SplineExtruder.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameSession.h"
#include "track/TrackManager.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int MAX_FRAMES = 60 * 600;

std::filesystem::path ScratchDirectory(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("skidline-race-bench-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// One launch of the game on `dataDir`, from its first scene, on the headless runner's options;
// ending it saves what it kept.
QNScenes::GameSessionOptions LaunchOn(const std::filesystem::path& dataDir, bool autopilot) {
    return {
        .dataDirectory = dataDir, .assetsDirectory = SKIDLINE_ASSETS_DIR, .seed = 1, .autopilot = autopilot};
}

double PeakMemoryMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports kilobytes
}

// `level` as the player counts it (the banner's number).
void BM_HeadlessRace(benchmark::State& state) {
    skid::Log::SetLevel("error");
    const auto level = static_cast<int32_t>(state.range(0));
    const std::filesystem::path saved = ScratchDirectory("saved");
    {
        QNScenes::GameSession setUp(LaunchOn(saved, false));
        setUp.Start();
        QNGameplay::TrackManager::SetIndex(level - 1);
        QNCore::Tessam::Save();
    }
    double realSeconds = 0.0, gameSeconds = 0.0, wallSeconds = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path run = ScratchDirectory("run");
        std::filesystem::copy(saved, run, std::filesystem::copy_options::recursive);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        QNScenes::GameSession game(LaunchOn(run, true));
        game.Start();
        bool over = false;
        skid::Connection onRaceOver =
            QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { over = true; });
        game.TickUntil([&] { return over; }, MAX_FRAMES);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!over) state.SkipWithError("the race did not finish");
        const skid::TimeState& time = game.GetEngine().GetTimeState();
        realSeconds += time.unscaledTime;
        gameSeconds += time.time;
        frames += game.FramesTicked();
    }
    state.counters["real_s_per_wall_s"] = realSeconds / wallSeconds;
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = PeakMemoryMB();
    std::filesystem::remove_all(saved);
    std::filesystem::remove_all(saved.parent_path() /
                                ("skidline-race-bench-" + std::to_string(::getpid()) + "-run"));
}
// Level 1 is the tutorial's race, frozen at each target until the autopilot's matched release.
BENCHMARK(BM_HeadlessRace)->Arg(1)->Arg(6)->Arg(11)->Unit(benchmark::kMillisecond);

// A returning player's boot, headless: from the first scene on a saved game at level 9 until the
// race scene stands with its track built (save data, settings, texts, the scene, the road, walls
// and colliders), in a process that has built that track before.
void BM_ReturningPlayerBoot(benchmark::State& state) {
    skid::Log::SetLevel("error");
    const std::filesystem::path saved = ScratchDirectory("boot");
    {
        QNScenes::GameSession setUp(LaunchOn(saved, false));
        setUp.Start();
        QNGameplay::TrackManager::SetIndex(8);
        QNCore::Tessam::Save();
    }
    {
        QNScenes::GameSession first(LaunchOn(saved, false));
        first.Start();
    }
    for (auto _ : state) {
        auto game = std::make_unique<QNScenes::GameSession>(LaunchOn(saved, false));
        if (game->Start() != QNScenes::GameSession::StartResult::PLAYING) state.SkipWithError("no boot");
        const bool built = game->TickUntil(
            [] {
                const QNGameplay::GameController* race = QNGameplay::GameController::Find();
                const skid::SplineExtruder* road = race ? race->GetTrackExtruder() : nullptr;
                return road && road->IsInitialized();
            },
            600);
        if (!built) state.SkipWithError("no track within ten seconds");
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(saved);
}
BENCHMARK(BM_ReturningPlayerBoot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
