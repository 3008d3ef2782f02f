#pragma once

#include "platform/audio/AudioMixer.h"
#include "platform/coroutine/CoroutineScheduler.h"
#include "platform/events/Event.h"
#include "platform/input/Pointer.h"
#include "platform/math/Random.h"
#include "platform/scene/Resources.h"
#include "platform/scene/Scene.h"
#include "platform/time/Clock.h"
#include "platform/time/Time.h"

#include <cstdint>
#include <memory>
#include <string>

namespace skid {

class Scene;

// Draws the scene at the end of a frame (the window's renderer); headless runs have none.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(Scene& scene) = 0;
};

// Advances the physics world by exactly one fixed step and reports its contacts.
class PhysicsSimulation {
public:
    virtual ~PhysicsSimulation() = default;
    virtual void Simulate(float step) = 0;
};

// The engine: owns the scene, the clocks, input, the coroutine scheduler and the random source, and
// runs one frame per Tick. One engine is current at a time (the last one created); Time, Input and
// scene singletons read the current one.
//
// A frame:
//   1. input: the pointer source is polled;
//   2. fixed steps while the scaled clock holds a whole step: OnFixedUpdate, one physics step,
//      fixed-step waits;
//   3. OnUpdate, then coroutines waiting on a frame, on time or on a condition, then OnLateUpdate,
//      then the audio mix for the frame's real length;
//   4. render (when a renderer is attached), then the deferred destructions.
class Engine {
public:
    static constexpr double DEFAULT_FRAME_SECONDS = 1.0 / 60.0;
    // Guards against a step set absurdly small: never more fixed steps than this in one frame.
    static constexpr int MAX_FIXED_STEPS_PER_FRAME = 64;

    explicit Engine(uint64_t seed = 0);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    // One frame of `realSeconds` of real time (negative or non-finite lengths count as 0).
    void Tick(double realSeconds);
    void RunFrames(int count, double frameSeconds = DEFAULT_FRAME_SECONDS);
    // One frame as long as the attached clock says has passed since the previous Step.
    void Step();

    Scene& GetScene() { return *m_scene; }
    Resources& GetResources() { return m_resources; }
    CoroutineScheduler& Coroutines() { return *m_coroutines; }
    Random& GetRandom() { return m_random; }
    // The seed the engine was made with: for random sources of their own that follow the run's seed
    // without drawing from the game's stream.
    uint64_t GetSeed() const { return m_seed; }
    AudioMixer& GetAudio() { return m_audio; }
    TimeState& GetTimeState() { return m_time; }
    const TimeState& GetTimeState() const { return m_time; }

    bool LoadScene(const std::string& name) { return m_scene->Load(name); }

    const PointerState& GetPointer() const { return m_pointer; }
    // The default pointer source: scripted, for headless runs and tests.
    ScriptedPointer& GetScriptedPointer() { return m_scriptedPointer; }
    // Another source (the window's); none returns to the scripted pointer. Not owned.
    void SetPointerSource(PointerSource* source) { m_pointerSource = source ? source : &m_scriptedPointer; }

    void SetClock(const Clock* clock);
    void SetWallClock(const WallClock* clock) { m_wallClock = clock ? clock : &m_systemWallClock; }
    const WallClock& GetWallClock() const { return *m_wallClock; }

    void SetRenderer(Renderer* renderer) { m_renderer = renderer; }
    void SetPhysics(PhysicsSimulation* physics) { m_physics = physics; }

    void SetTargetFrameRate(int framesPerSecond) { m_targetFrameRate = framesPerSecond; }
    int GetTargetFrameRate() const { return m_targetFrameRate; }

    // The application going to the background and coming back: OnApplicationPause on every live
    // component. Repeated calls with the same state are ignored.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    // OnApplicationQuit on every live component; the app loop ends after the current frame.
    void Quit();
    bool IsQuitting() const { return m_quitting; }

    // The platform's low-memory notification.
    Event<> MemoryWarning;

private:
    void RunFixedSteps();

    TimeState m_time;
    uint64_t m_seed;
    Random m_random;
    Resources m_resources;
    // Before the scene: the scene's audio sources unregister from it as they go.
    AudioMixer m_audio;
    std::unique_ptr<CoroutineScheduler> m_coroutines;
    std::unique_ptr<Scene> m_scene;
    ScriptedPointer m_scriptedPointer;
    PointerSource* m_pointerSource = &m_scriptedPointer;
    PointerState m_pointer;
    SystemWallClock m_systemWallClock;
    const WallClock* m_wallClock = &m_systemWallClock;
    const Clock* m_clock = nullptr;
    double m_lastClockSeconds = 0.0;
    Renderer* m_renderer = nullptr;
    PhysicsSimulation* m_physics = nullptr;
    int m_targetFrameRate = 60;
    bool m_paused = false;
    bool m_quitting = false;
    Engine* m_previous = nullptr;
};

// The current engine's primary pointer, for game code.
class Input {
public:
    static const PointerState& Pointer();
};

}  // namespace skid
