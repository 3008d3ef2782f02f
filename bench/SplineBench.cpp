// Cost of the race spline: the nearest-TF query every car makes every frame, and building a whole
// track (spline refresh, surface extrusion, the Bullet collider over the surface). The peer of the
// nearest-TF query is the plain way: the nearest of the curve's points one metre apart.
#include "platform/engine/Engine.h"
#include "platform/math/Random.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/MeshFilter.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineCurve.h"
#include "platform/spline/SplineExtruder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace skid;

constexpr int CONTROL_POINTS = 60;
constexpr int QUERIES = 1000;

// A track as the authoring tool lays them out: points 50 m apart along z swinging across x, about
// 3.3 km of road.
std::vector<glm::vec3> TrackPoints() {
    Random random(12345);
    std::vector<glm::vec3> points;
    float x = 0.0f;
    for (int i = 0; i < CONTROL_POINTS; ++i) {
        points.push_back({x, 0.0f, 50.0f * static_cast<float>(i)});
        if (i >= 2) x += random.Range(-40.0f, 40.0f);
    }
    return points;
}

// Where cars are: anywhere along the track, up to 12 m either side of its middle.
std::vector<glm::vec3> CarPositions(const SplineCurve& curve) {
    Random random(7);
    std::vector<glm::vec3> cars;
    for (int i = 0; i < QUERIES; ++i) {
        float tf = random.Range(0.0f, 1.0f);
        glm::vec3 right = curve.GetOrientation(tf) * glm::vec3(1, 0, 0);
        cars.push_back(curve.GetPoint(tf) + right * random.Range(-12.0f, 12.0f) + glm::vec3(0, 0.5f, 0));
    }
    return cars;
}

void BM_NearestTf(benchmark::State& state) {
    const SplineCurve curve(TrackPoints(), SplineInterpolation::CATMULL_ROM);
    const std::vector<glm::vec3> cars = CarPositions(curve);
    for (auto _ : state)
        for (const glm::vec3& car : cars) benchmark::DoNotOptimize(curve.GetNearestTf(car));
    state.SetItemsProcessed(state.iterations() * QUERIES);
    state.counters["track_m"] = curve.GetLength();
}
BENCHMARK(BM_NearestTf);

void BM_NearestTfByScanningPointsAMetreApart(benchmark::State& state) {
    const SplineCurve curve(TrackPoints(), SplineInterpolation::CATMULL_ROM);
    const std::vector<glm::vec3> cars = CarPositions(curve);
    const int samples = static_cast<int>(curve.GetLength());
    std::vector<glm::vec3> points(static_cast<size_t>(samples) + 1);
    std::vector<float> tfs(points.size());
    for (int i = 0; i <= samples; ++i) {
        tfs[static_cast<size_t>(i)] = curve.DistanceToTf(static_cast<float>(i));
        points[static_cast<size_t>(i)] = curve.GetPoint(tfs[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        for (const glm::vec3& car : cars) {
            float best = std::numeric_limits<float>::max();
            float bestTf = 0.0f;
            for (size_t i = 0; i < points.size(); ++i) {
                glm::vec3 d = points[i] - car;
                float distance2 = glm::dot(d, d);
                if (distance2 < best) {
                    best = distance2;
                    bestTf = tfs[i];
                }
            }
            benchmark::DoNotOptimize(bestTf);
        }
    }
    state.SetItemsProcessed(state.iterations() * QUERIES);
}
BENCHMARK(BM_NearestTfByScanningPointsAMetreApart);

// The surface of the game: a road 25 m wide and a kerb on either side.
std::vector<ExtrusionModule> TrackModules() {
    ExtrusionModule road;
    road.crossSection = {{-0.5f, 0.0f}, {-0.25f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.0f}, {0.5f, 0.0f}};
    road.scale = {25.0f, 1.0f};
    road.scaleMultiplier = AnimationCurve::Linear({{0.0f, 1.0f}, {0.5f, 1.2f}, {1.0f, 1.0f}});
    ExtrusionModule kerbs;
    kerbs.crossSection = {{-0.52f, 0.0f}, {-0.52f, 0.4f}, {-0.5f, 0.4f}, {-0.5f, 0.0f}};
    kerbs.scale = {25.0f, 1.0f};
    ExtrusionModule otherKerb = kerbs;
    for (glm::vec2& p : otherKerb.crossSection) p.x = -p.x;
    return {road, kerbs, otherKerb};
}

struct TrackScene {
    Engine engine;
    PhysicsWorld world{engine};
    GameObject* track = engine.GetScene().CreateGameObject("Track");
    Spline* spline = track->AddComponent<Spline>();
    SplineExtruder* extruder = track->AddComponent<SplineExtruder>();
    MeshCollider* collider = track->AddComponent<MeshCollider>();

    TrackScene() {
        std::vector<glm::vec3> points = TrackPoints();
        spline->AddPoints(points);
        spline->Refresh();
        extruder->SetModules(TrackModules());
        extruder->Rebuild();
        world.SyncTransforms();
    }
};

void BM_SplineRefresh(benchmark::State& state) {
    TrackScene scene;
    for (auto _ : state) {
        scene.spline->SetDirty();
        scene.spline->Refresh();
    }
    state.counters["track_m"] = scene.spline->GetLength();
}
BENCHMARK(BM_SplineRefresh)->Unit(benchmark::kMicrosecond);

void BM_ExtrudeSurface(benchmark::State& state) {
    TrackScene scene;
    for (auto _ : state) scene.extruder->Rebuild();
    state.counters["triangles"] = static_cast<double>(scene.extruder->GetMesh()->TriangleCount());
}
BENCHMARK(BM_ExtrudeSurface)->Unit(benchmark::kMillisecond);

// Refresh, extrusion and the Bullet collider (tree and inner-edge table) over the new surface: what
// loading a track costs.
void BM_BuildTrack(benchmark::State& state) {
    TrackScene scene;
    for (auto _ : state) {
        scene.spline->SetDirty();
        scene.spline->Refresh();
        scene.extruder->Rebuild();
        scene.world.SyncTransforms();
    }
    state.counters["triangles"] = static_cast<double>(scene.extruder->GetMesh()->TriangleCount());
}
BENCHMARK(BM_BuildTrack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
