// Cost of the frame loop itself: many components with per-frame and fixed-step work, and many
// coroutines waiting on time.
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/engine/Engine.h"

#include <benchmark/benchmark.h>

namespace {

class Spinner : public skid::Component {
public:
    void OnUpdate() override { GetTransform().Rotate({0.0f, 90.0f * skid::Time::deltaTime(), 0.0f}); }
    void OnFixedUpdate() override { m_steps++; }
    int m_steps = 0;
};

// Runs until the engine drops it, as the loop has no exit. At 1/60 s a tick, each 0.25 s wait
// spans about 15 ticks.
skid::Coroutine Blink(skid::GameObject* object) {
    while (true) {
        co_await skid::WaitSeconds{0.25f};
        object->SetActive(!object->IsActiveSelf());
    }
}

class Blinker : public skid::Component {
public:
    void OnStart() override { StartCoroutine(Blink(m_target)); }
    skid::GameObject* m_target = nullptr;
};

void BM_FrameWithComponents(benchmark::State& state) {
    skid::Engine engine(1);
    auto& scene = engine.GetScene();
    for (int i = 0; i < state.range(0); ++i) {
        auto* object = scene.CreateGameObject("spinner");
        object->AddComponent<Spinner>();
        auto* child = scene.CreateGameObject("child", &object->GetTransform());
        // The Blinker sits on the parent and switches the child, so the object that starts the
        // coroutine stays active. OnStart hands m_target to Blink, so it must be set before
        // OnStart runs.
        object->AddComponent<Blinker>()->m_target = child;
    }
    for (auto _ : state) engine.Tick(1.0 / 60.0);
    // One item is one spinner with its blinking child for one tick.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithComponents)->Arg(100)->Arg(1000);

}  // namespace
