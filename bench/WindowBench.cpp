// Frames per second of the game window: the render tests' race-like scene (extruded road, a box,
// texts in three scripts, a filled bar) drawn and shown frame after frame, without waiting for a
// frame rate. Needs a display; under Xvfb (tests/run-under-xvfb) it measures Mesa's software
// renderer, the floor a player's machine will beat:
//   tests/run-under-xvfb build/release/bench/window_bench
#include "autopilot/Autopilot.h"
#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameSession.h"
#include "support/TempDir.h"
#include "support/WindowTestScene.h"
#include "track/TrackManager.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <vector>

namespace {

using namespace skid::testing;

void BM_WindowFrame(benchmark::State& state) {
    if (!skid::Window::HasDisplay()) {
        state.SkipWithError("no display (run it under tests/run-under-xvfb)");
        return;
    }
    WindowScene s;
    if (!s.Ready()) {
        state.SkipWithError("no window with an OpenGL 3.3 context");
        return;
    }
    RaceLikeScene scene(s.engine.GetScene());
    s.RunFrames(3);  // meshes uploaded, the font atlas built
    for (auto _ : state) s.RunFrames(1);
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Starts the game in the window and runs frames until its race starts, at most `frames`; false (the
// benchmark skipped with the reason) when there is no window, the game or the race does not start.
bool StartRace(benchmark::State& state, QNScenes::GameSession& session, WindowScene& s, int frames) {
    if (!s.Ready()) {
        state.SkipWithError("no window with an OpenGL 3.3 context");
        return false;
    }
    if (session.Start() != QNScenes::GameSession::StartResult::PLAYING) {
        state.SkipWithError("the game did not start");
        return false;
    }
    bool racing = false;
    skid::Connection onStart =
        QNGameplay::GameplayEvents::RaceStarted.Subscribe([&racing] { racing = true; });
    for (int frame = 0; frame < frames && !racing; ++frame) s.RunFrames(1);
    if (!racing) state.SkipWithError("the race did not start");
    return racing;
}

// The game itself from a fresh install, the autopilot driving: frames of the first race (track,
// walls, the car, the game screen's texts and bars), measured from the start lights on.
void BM_WindowRace(benchmark::State& state) {
    if (!skid::Window::HasDisplay()) {
        state.SkipWithError("no display (run it under tests/run-under-xvfb)");
        return;
    }
    skid::testing::TempDir dir;
    QNScenes::GameSession session({.dataDirectory = dir.Path(),
                                   .assetsDirectory = SKIDLINE_ASSETS_DIR,
                                   .autopilot = true,
                                   .calendar = QNScenes::SessionCalendar::REAL});
    WindowScene s(session.GetEngine());
    if (!StartRace(state, session, s, 600)) return;
    for (auto _ : state) s.RunFrames(1);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    session.Quit();
}
BENCHMARK(BM_WindowRace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// The ninth track's race (32 opponents) in the window, the autopilot driving: each frame's CPU time
// on the game's thread (the frame's updates, physics and the draw calls handed to the driver) as a
// median and 95th percentile, and the frames per second the whole process delivers.
void BM_WindowRaceLevel9(benchmark::State& state) {
    if (!skid::Window::HasDisplay()) {
        state.SkipWithError("no display (run it under tests/run-under-xvfb)");
        return;
    }
    skid::testing::TempDir dir;
    {
        QNScenes::GameSession setUp({.dataDirectory = dir.Path(), .assetsDirectory = SKIDLINE_ASSETS_DIR});
        setUp.Start();
        QNGameplay::TrackManager::SetIndex(8);
        QNCore::Tessam::Save();
    }
    QNScenes::GameSession session({.dataDirectory = dir.Path(),
                                   .assetsDirectory = SKIDLINE_ASSETS_DIR,
                                   .autopilot = true,
                                   .calendar = QNScenes::SessionCalendar::REAL});
    WindowScene s(session.GetEngine());
    if (!StartRace(state, session, s, 3000)) return;
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    std::vector<double> frameCpu;
    for (auto _ : state) {
        const double before = threadSeconds();
        s.RunFrames(1);
        frameCpu.push_back(threadSeconds() - before);
    }
    std::sort(frameCpu.begin(), frameCpu.end());
    auto at = [&](double share) {
        return 1e3 * frameCpu[static_cast<size_t>(share * (frameCpu.size() - 1))];
    };
    state.counters["cpu_ms_median"] = at(0.5);
    state.counters["cpu_ms_p95"] = at(0.95);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    session.Quit();
}
BENCHMARK(BM_WindowRaceLevel9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
