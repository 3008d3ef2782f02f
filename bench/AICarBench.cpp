// Cost of the opponents: one simulated second (50 fixed steps and frames) of the race scene on a
// catalogue track with its obstacles and jumps and a field of opponents driving, steering round
// the obstacles and ranked every frame; the level's own field and the largest one. Then the
// standings' sort alone, for 50 and 500 entries.
#include "cars/AICarManager.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/spline/Spline.h"
#include "platform/storage/Files.h"
#include "race/GameController.h"
#include "support/RaceSceneFixture.h"
#include "track/TrackCatalogue.h"
#include "track/TrackManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using QNGameplay::AICarManager;

constexpr double FRAME = 0.02;         // one fixed step a frame
constexpr int FRAMES_PER_SECOND = 50;  // one simulated second
constexpr const char* TRACK = "track_09";
constexpr int32_t LEVEL = 8;  // the level that races it

struct RaceWithField {
    // No catalogue of the scene's own: the one track is handed to the track manager.
    QNScenes::testing::RaceSceneFixture scene{{.frameSeconds = FRAME, .assetsDirectory = {}}};
    skid::Engine& engine = scene.engine;
    QNGameplay::TrackData track;
    float raceStart = 0.0f;  // metres along the spline
    float raceLength = 0.0f;

    bool Load() {
        skid::Files files(SKIDLINE_ASSETS_DIR, std::filesystem::temp_directory_path());
        std::vector<QNGameplay::TrackData> catalogue = QNGameplay::TrackCatalogue::Load(files);
        auto found = std::find_if(catalogue.begin(), catalogue.end(),
                                  [](const auto& t) { return t.clientID == TRACK; });
        if (found == catalogue.end()) return false;
        track = *found;
        if (!scene.Load()) return false;
        QNGameplay::TrackManager::Instance()->SetCatalogue({track});
        scene.StartGame();  // the walls go up
        scene.Frames(1);
        const skid::Spline& spline = *QNGameplay::GameController::Instance()->GetTrackSpline();
        raceStart = spline.TfToDistance(track.startTF);
        raceLength = spline.TfToDistance(track.finishTF) - raceStart;
        return true;
    }

    // A new field of `count` spread as a game start spreads the level's field, under way.
    void NewField(int count) {
        AICarManager& manager = *AICarManager::Instance();
        for (QNGameplay::Car* car : manager.GetAICars()) engine.GetScene().Destroy(&car->GetGameObject());
        engine.RunFrames(1, FRAME);
        const skid::Spline& spline = *QNGameplay::GameController::Instance()->GetTrackSpline();
        const float ratio = AICarManager::AISpeedRatioForLevel(LEVEL);
        const float speed = AICarManager::AISpeed(LEVEL);
        for (int i = 1; i <= count; ++i) {
            const float distance =
                raceStart + (1.0f - ratio) * raceLength * static_cast<float>(i) / static_cast<float>(count);
            manager.SpawnCar(spline.DistanceToTf(distance), true, speed);
        }
        engine.RunFrames(2, FRAME);
        QNGameplay::GameplayEvents::SendRaceStarted();
        QNGameplay::FlickController::SetTimeScale(1.0f, true);
        engine.RunFrames(FRAMES_PER_SECOND, FRAME);  // off the line
    }
};

void RunField(benchmark::State& state, int count) {
    RaceWithField race;
    if (!race.Load()) return state.SkipWithError("no catalogue track");
    for (auto _ : state) {
        state.PauseTiming();
        race.NewField(count);
        state.ResumeTiming();
        race.engine.RunFrames(FRAMES_PER_SECOND, FRAME);
    }
    state.counters["opponents"] = static_cast<double>(count);
    state.counters["obstacles"] = static_cast<double>(race.track.obstacles.size());
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The field a game start puts on this track at its level.
void BM_SimulatedSecondLevelField(benchmark::State& state) {
    RaceWithField probe;
    if (!probe.Load()) return state.SkipWithError("no catalogue track");
    RunField(state, AICarManager::CarCount(LEVEL, probe.raceLength));
}
BENCHMARK(BM_SimulatedSecondLevelField)->Unit(benchmark::kMillisecond);

void BM_SimulatedSecondFullField(benchmark::State& state) {
    RunField(state, AICarManager::MAX_CARS);
}
BENCHMARK(BM_SimulatedSecondFullField)->Unit(benchmark::kMillisecond);

// One sort of the standings after every entry's points changed, as in a frame of a race.
void BM_RankingSort(benchmark::State& state) {
    skid::Engine engine;
    const int count = static_cast<int>(state.range(0));
    std::vector<QNGameplay::RankedPlayer*> entries;
    for (int i = 0; i < count; ++i) {
        auto* entry = engine.GetScene().CreateGameObject("Car")->AddComponent<QNGameplay::RankedPlayer>();
        entry->Init("Opponent " + std::to_string(i), i == 0);
        entries.push_back(entry);
    }
    skid::Random random(42);
    for (auto _ : state) {
        state.PauseTiming();
        // Cars gain a little ground on each other; a few have finished.
        for (QNGameplay::RankedPlayer* entry : entries)
            entry->SetPoints(entry->Points() < 900 ? entry->Points() + random.Range(0, 3)
                                                   : 2147483647 - random.Range(0, count));
        state.ResumeTiming();
        QNGameplay::Ranking::Sort();
    }
    state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_RankingSort)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
