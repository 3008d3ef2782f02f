// Cost of building a race track from the catalogue: the longest stored track loaded into the race
// scene's track objects (nodes moved, spline refreshed, surface and walls extruded, jumps and
// obstacles placed and registered) and the Bullet colliders built over the new meshes, then the
// same steps one by one.
#include "platform/scene/Transform.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"
#include "platform/storage/Files.h"
#include "scenes/TrackObjects.h"
#include "support/RaceSceneFixture.h"
#include "track/TrackCatalogue.h"
#include "track/TrackSplineCreator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

using QNGameplay::TrackData;

std::vector<TrackData> Catalogue() {
    skid::Files files(SKIDLINE_ASSETS_DIR, std::filesystem::temp_directory_path());
    return QNGameplay::TrackCatalogue::Load(files);
}

struct RaceTrack {
    std::vector<TrackData> catalogue = Catalogue();
    const TrackData* longest = nullptr;
    const TrackData* shortest = nullptr;
    QNScenes::testing::RaceSceneFixture scene;
    skid::Engine& engine = scene.engine;
    skid::PhysicsWorld& world = scene.world;
    QNScenes::TrackObjects objects = scene.BuildTrack();

    RaceTrack() {
        auto byLength = [](const TrackData& a, const TrackData& b) { return a.length < b.length; };
        if (catalogue.empty()) return;
        longest = &*std::max_element(catalogue.begin(), catalogue.end(), byLength);
        shortest = &*std::min_element(catalogue.begin(), catalogue.end(), byLength);
    }

    // Loads the track and builds what physics needs, as the first fixed step after a load would.
    void Build(const TrackData& track) {
        objects.creator->LoadTrack(track);
        world.SyncTransforms();
        engine.GetScene().FlushDestroyed();
    }

    void Count(benchmark::State& state) const {
        state.counters["track_m"] = objects.spline->GetLength();
        state.counters["triangles"] = static_cast<double>(objects.extruder->GetMesh()->TriangleCount());
        state.counters["obstacles"] = static_cast<double>(longest->obstacles.size());
    }
};

// What a restart costs on the longest track: every node is moved, everything rebuilt.
void BM_LoadLongestTrack(benchmark::State& state) {
    RaceTrack race;
    if (!race.longest) return state.SkipWithError("no catalogue");
    race.Build(*race.longest);
    for (auto _ : state) race.Build(*race.longest);
    race.Count(state);
}
// The same track again, as after a restart: the nodes stay where they are, so the surfaces and
// their colliders are kept.
BENCHMARK(BM_LoadLongestTrack)->Name("BM_ReloadLongestTrack")->Unit(benchmark::kMillisecond);

// The longest track after the shortest: nodes are added, not only moved.
void BM_LoadLongestTrackAfterTheShortest(benchmark::State& state) {
    RaceTrack race;
    if (!race.longest) return state.SkipWithError("no catalogue");
    for (auto _ : state) {
        state.PauseTiming();
        race.Build(*race.shortest);
        state.ResumeTiming();
        race.Build(*race.longest);
    }
    race.Count(state);
}
BENCHMARK(BM_LoadLongestTrackAfterTheShortest)->Unit(benchmark::kMillisecond);

void BM_RefreshLongestSpline(benchmark::State& state) {
    RaceTrack race;
    if (!race.longest) return state.SkipWithError("no catalogue");
    race.Build(*race.longest);
    // One node nudged to and fro, so every refresh has a new curve to measure.
    skid::Transform* node = race.objects.spline->GetControlPoint(3);
    const glm::vec3 home = node->GetLocalPosition();
    bool nudged = false;
    for (auto _ : state) {
        nudged = !nudged;
        node->SetLocalPosition(home + glm::vec3(nudged ? 0.01f : 0.0f, 0.0f, 0.0f));
        race.objects.spline->Refresh();
    }
    race.Count(state);
}
BENCHMARK(BM_RefreshLongestSpline)->Unit(benchmark::kMicrosecond);

// The road and both walls.
void BM_ExtrudeLongestTrack(benchmark::State& state) {
    RaceTrack race;
    if (!race.longest) return state.SkipWithError("no catalogue");
    race.Build(*race.longest);
    std::vector<skid::SplineExtruder*> generators =
        race.engine.GetScene().FindObjectsOfType<skid::SplineExtruder>();
    for (auto _ : state)
        for (skid::SplineExtruder* generator : generators) {
            generator->SetDirty();
            generator->Rebuild();
        }
    race.Count(state);
    state.counters["generators"] = static_cast<double>(generators.size());
}
BENCHMARK(BM_ExtrudeLongestTrack)->Unit(benchmark::kMillisecond);

// Bullet's triangle-mesh colliders over the new road and walls.
void BM_CollidersOfLongestTrack(benchmark::State& state) {
    RaceTrack race;
    if (!race.longest) return state.SkipWithError("no catalogue");
    race.Build(*race.longest);
    std::vector<skid::SplineExtruder*> generators =
        race.engine.GetScene().FindObjectsOfType<skid::SplineExtruder>();
    for (auto _ : state) {
        state.PauseTiming();
        for (skid::SplineExtruder* generator : generators) {
            generator->SetDirty();
            generator->Rebuild();
        }
        state.ResumeTiming();
        race.world.SyncTransforms();
    }
    race.Count(state);
}
BENCHMARK(BM_CollidersOfLongestTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
