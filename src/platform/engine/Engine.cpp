/*
 * Drives the game one frame at a time and answers the static time and pointer queries from the
 * current engine. Step and RunFrames both lead to Tick, which updates the clocks and the pointer
 * before any game callback runs. The inFixedStep flag in the shared TimeState switches what Time
 * reports during a fixed step. Nested engines must be destroyed in reverse order of creation,
 * because each keeps a plain pointer to the one before it.
 */
#include "platform/engine/Engine.h"

#include "platform/engine/StaticResets.h"
#include "platform/log/Log.h"

#include <cmath>

namespace skid {

namespace {
Engine* s_current = nullptr;
const TimeState s_noTime{};
const PointerState s_noPointer{};

// Step boundaries are sums of float steps; allow for their rounding so 50 steps of 0.02 s fit in
// one second.
constexpr double STEP_TOLERANCE = 1e-9;
}  // namespace

Engine::Engine(uint64_t seed) : m_seed(seed), m_random(seed), m_previous(s_current) {
    // A session starts from the launch state; an engine nested in a running one shares its state.
    if (!m_previous) StaticResets::ClearAll();
    m_coroutines = std::make_unique<CoroutineScheduler>(m_time);
    // Set before the scene is built, so a call to Current() during its construction finds this
    // engine.
    s_current = this;
    m_scene = std::make_unique<Scene>(*this);
}

Engine::~Engine() {
    // Components go first: their OnDisable and OnDestroy may still stop coroutines or raise events.
    m_scene->DestroyEverything();
    m_scene.reset();
    m_coroutines->StopEverything();
    if (s_current == this) s_current = m_previous;
}

Engine* Engine::Current() {
    return s_current;
}

void Engine::SetClock(const Clock* clock) {
    m_clock = clock;
    // Without this the first Step would count all the time the clock had run before it was
    // attached.
    if (m_clock) m_lastClockSeconds = m_clock->Seconds();
}

void Engine::Step() {
    if (!m_clock) {
        Tick(DEFAULT_FRAME_SECONDS);
        return;
    }
    double now = m_clock->Seconds();
    double elapsed = now - m_lastClockSeconds;
    m_lastClockSeconds = now;
    Tick(elapsed);
}

void Engine::RunFrames(int count, double frameSeconds) {
    for (int i = 0; i < count && !m_quitting; ++i) Tick(frameSeconds);
}

void Engine::Tick(double realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds < 0.0) realSeconds = 0.0;

    ++m_time.frameCount;
    m_time.unscaledDeltaTime = static_cast<float>(realSeconds);
    m_time.unscaledTime += realSeconds;
    // A long stall moves unscaledTime in full, but game time by at most MAX_DELTA_TIME times the
    // time scale.
    float capped = static_cast<float>(std::min(realSeconds, static_cast<double>(Time::MAX_DELTA_TIME)));
    m_time.deltaTime = capped * m_time.timeScale;
    m_time.time += m_time.deltaTime;

    m_pointer = m_pointerSource->Poll(m_pointer);

    m_scene->RunStarts();
    RunFixedSteps();

    m_scene->RunStarts();
    m_scene->RunUpdate();
    m_coroutines->ResumeFrameWaits();
    m_scene->RunLateUpdate();
    // Real time: slow motion and the tutorial's freeze never slow the sound.
    m_audio.Mix(realSeconds);

    if (m_renderer) m_renderer->Render(*m_scene);
    m_scene->FlushDestroyed();
}

// What does not fill a step carries over: with 0.05 s due and a step of 0.02 s, two steps run and
// 0.01 s waits for the next frame.
void Engine::RunFixedSteps() {
    // At time scale 0 the scaled clock stands still, so no step fits and none runs.
    int steps = 0;
    while (true) {
        // Read again in each round, since a callback may change it. A step of 0 would never
        // advance fixedTime, so it ends the loop.
        const float step = m_time.fixedDeltaTime;
        if (!(step > 0.0f)) break;
        if (m_time.fixedTime + step > m_time.time + STEP_TOLERANCE) break;
        if (steps == MAX_FIXED_STEPS_PER_FRAME) {
            Log::Warn("physics fell {} steps behind; skipping ahead",
                      (m_time.time - m_time.fixedTime) / step);
            // Drops the backlog, so the next frame does not start out behind.
            m_time.fixedTime = m_time.time;
            break;
        }
        ++steps;
        // Advanced before the callbacks, so Time::time() inside a step gives the time at the
        // step's end.
        m_time.fixedTime += step;
        ++m_time.fixedStepCount;
        m_time.inFixedStep = true;
        m_scene->RunFixedUpdate();
        if (m_physics) m_physics->Simulate(step);
        m_coroutines->ResumeFixedStepWaits();
        m_time.inFixedStep = false;
    }
}

void Engine::SetPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    m_scene->BroadcastPause(paused);
}

void Engine::Quit() {
    if (m_quitting) return;
    // Set before the broadcast, so a callback that calls Quit again returns at once.
    m_quitting = true;
    m_scene->MarkQuitting();
    m_scene->BroadcastQuit();
}

const PointerState& Input::Pointer() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetPointer() : s_noPointer;
}

// Time reads the current engine.
const TimeState& Time::State() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetTimeState() : s_noTime;
}

double Time::time() {
    const TimeState& s = State();
    return s.inFixedStep ? s.fixedTime : s.time;
}
double Time::unscaledTime() {
    return State().unscaledTime;
}
double Time::fixedTime() {
    return State().fixedTime;
}
float Time::deltaTime() {
    const TimeState& s = State();
    return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
float Time::unscaledDeltaTime() {
    return State().unscaledDeltaTime;
}
float Time::timeScale() {
    return State().timeScale;
}
float Time::fixedDeltaTime() {
    return State().fixedDeltaTime;
}
int64_t Time::frameCount() {
    return State().frameCount;
}

void Time::SetTimeScale(float scale) {
    Engine* engine = Engine::Current();
    if (!engine) return;
    engine->GetTimeState().timeScale = std::isfinite(scale) && scale > 0.0f ? scale : 0.0f;
}

void Time::SetFixedDeltaTime(float seconds) {
    Engine* engine = Engine::Current();
    if (!engine) return;
    engine->GetTimeState().fixedDeltaTime = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
}

void Time::SetTimeScaleAndStep(float scale) {
    SetTimeScale(scale);
    // Reads the scale back to use the corrected value. At scale 0.5 both the scaled clock and the
    // step are halved, so the number of steps per real second stays the same.
    SetFixedDeltaTime(timeScale() * BASE_FIXED_DELTA_TIME);
}

}  // namespace skid
