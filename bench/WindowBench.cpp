// Frames per second of the game window: the render tests' race-like scene (extruded road, a box,
// texts in three scripts, a filled bar) drawn and shown frame after frame, without waiting for a
// frame rate. Needs a display; under Xvfb (tests/run-under-xvfb) it measures Mesa's software
// renderer, the floor a player's machine will beat:
//   tests/run-under-xvfb build/release/bench/window_bench
#include "autopilot/Autopilot.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/physics/PhysicsWorld.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameSession.h"
#include "support/TempDir.h"
#include "support/WindowTestScene.h"

#include <benchmark/benchmark.h>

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
    if (!s.Ready()) {
        state.SkipWithError("no window with an OpenGL 3.3 context");
        return;
    }
    if (session.Start() != QNScenes::GameSession::StartResult::PLAYING) {
        state.SkipWithError("the game did not start");
        return;
    }
    bool racing = false;
    skid::Connection onStart =
        QNGameplay::GameplayEvents::RaceStarted.Subscribe([&racing] { racing = true; });
    for (int frame = 0; frame < 600 && !racing; ++frame) s.RunFrames(1);
    if (!racing) {
        state.SkipWithError("the race did not start");
        return;
    }
    for (auto _ : state) s.RunFrames(1);
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    session.Quit();
}
BENCHMARK(BM_WindowRace)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
