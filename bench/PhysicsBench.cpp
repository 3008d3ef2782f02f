// Cost of the physics world in a race: twenty cars driven along a 3 km extruded track, each with a
// ground ray and a nearest-TF query every fixed step, and the ground rays on their own.
#include "platform/engine/Engine.h"
#include "platform/math/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/spline/Spline.h"
#include "platform/spline/SplineExtruder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace skid;

constexpr int CARS = 20;

std::vector<glm::vec3> TrackPoints() {
    Random random(12345);
    std::vector<glm::vec3> points;
    float x = 0.0f;
    for (int i = 0; i < 60; ++i) {
        points.push_back({x, 0.0f, 50.0f * static_cast<float>(i)});
        if (i >= 2) x += random.Range(-40.0f, 40.0f);
    }
    return points;
}

// Drives along the spline as the autopilot would: a push along the track every fixed step, steered
// by where the nearest point of the spline is, and a ray down to know whether it is on the ground.
class BenchDriver : public Component {
public:
    Spline* spline = nullptr;
    int grounded = 0;

    void OnFixedUpdate() override {
        auto* body = GetComponent<Rigidbody>();
        const glm::vec3 position = GetTransform().GetPosition();
        const float tf = spline->GetNearestTf(position);
        if (tf > 0.97f) {  // the end of the track: back to the start, so the race never runs out
            GetTransform().SetPosition(spline->GetPoint(0.02f) + glm::vec3(0, 0.6f, 0));
            body->SetVelocity(glm::vec3(0.0f));
            return;
        }
        const glm::vec3 ahead = spline->GetPoint(std::min(1.0f, tf + 0.01f)) - position;
        body->AddForce(glm::normalize(glm::vec3(ahead.x, 0.0f, ahead.z)) * 30.0f, ForceMode::ACCELERATION);
        RaycastHit hit;
        if (GetWorld().Raycast(position, {0, -1, 0}, 2.0f, PhysicsWorld::ALL_LAYERS, hit, &GetGameObject()))
            ++grounded;
    }

private:
    PhysicsWorld& GetWorld() { return *PhysicsWorld::Of(GetEngine()); }
};

struct RaceScene {
    Engine engine;
    PhysicsWorld world{engine};
    Spline* spline = nullptr;
    std::vector<GameObject*> cars;

    RaceScene() {
        GameObject* track = engine.GetScene().CreateGameObject("Track");
        spline = track->AddComponent<Spline>();
        std::vector<glm::vec3> points = TrackPoints();
        spline->AddPoints(points);
        spline->Refresh();
        ExtrusionModule road;
        road.crossSection = {{-0.5f, 0.0f}, {-0.25f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.0f}, {0.5f, 0.0f}};
        road.scale = {25.0f, 1.0f};
        auto* extruder = track->AddComponent<SplineExtruder>();
        extruder->SetModules({road});
        extruder->Rebuild();
        track->AddComponent<MeshCollider>();
        for (int i = 0; i < CARS; ++i) {
            GameObject* car = engine.GetScene().CreateGameObject("Car");
            const float tf = spline->DistanceToTf(20.0f + 6.0f * static_cast<float>(i / 4));
            car->GetTransform().SetPositionAndRotation(
                spline->GetPoint(tf) +
                    spline->GetOrientation(tf) * glm::vec3(-7.5f + 5.0f * (i % 4), 0.6f, 0.0f),
                spline->GetOrientation(tf));
            car->AddComponent<BoxCollider>()->SetSize({1.8f, 1.0f, 4.0f});
            auto* body = car->AddComponent<Rigidbody>();
            body->SetMass(1200.0f);
            body->SetDrag(1.0f);  // 30 m/s at full push
            car->AddComponent<BenchDriver>()->spline = spline;
            cars.push_back(car);
        }
        engine.RunFrames(50, 0.02);  // land and get going
    }
};

// One frame of 0.02 s: one fixed step with every car's hooks, the Bullet step and the contacts.
void BM_RaceStep(benchmark::State& state) {
    RaceScene scene;
    for (auto _ : state) scene.engine.Tick(0.02);
    state.SetItemsProcessed(state.iterations());
    state.counters["cars"] = CARS;
    state.counters["on_ground"] =
        static_cast<double>(scene.cars.front()->GetComponent<BenchDriver>()->grounded) /
        static_cast<double>(scene.engine.GetTimeState().fixedStepCount);
}
BENCHMARK(BM_RaceStep)->Unit(benchmark::kMicrosecond);

void BM_GroundRay(benchmark::State& state) {
    RaceScene scene;
    Random random(3);
    std::vector<glm::vec3> origins;
    for (int i = 0; i < 1000; ++i) {
        const float tf = random.Range(0.0f, 1.0f);
        origins.push_back(scene.spline->GetPoint(tf) + glm::vec3(random.Range(-10.0f, 10.0f), 1.0f, 0.0f));
    }
    int hits = 0;
    for (auto _ : state) {
        for (const glm::vec3& origin : origins) {
            RaycastHit hit;
            hits += scene.world.Raycast(origin, {0, -1, 0}, 2.0f, PhysicsWorld::ALL_LAYERS, hit);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(origins.size()));
    state.counters["hit_rate"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * origins.size());
}
BENCHMARK(BM_GroundRay);

}  // namespace

BENCHMARK_MAIN();
