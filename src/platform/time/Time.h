#pragma once

#include <cstdint>

namespace skid {

// The frame's clocks, owned by the engine and advanced by Engine::Tick.
struct TimeState {
    double time = 0.0;          // scaled seconds since start (the fixed time inside a fixed step)
    double unscaledTime = 0.0;  // real seconds since start
    double fixedTime = 0.0;     // scaled seconds covered by fixed steps
    float deltaTime = 0.0f;     // scaled length of this frame (the fixed step inside a fixed step)
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;  // scaled seconds per fixed step
    int64_t frameCount = 0;
    int64_t fixedStepCount = 0;
    bool inFixedStep = false;
};

// The current engine's clocks, Unity-style, for game code. With no engine every value is zero.
class Time {
public:
    // The physics step at time scale 1; the step follows the scale (step = scale x this).
    static constexpr float BASE_FIXED_DELTA_TIME = 0.02f;
    // Longest frame the scaled clock accepts, so a stall does not fire a burst of fixed steps.
    static constexpr float MAX_DELTA_TIME = 1.0f / 3.0f;

    static double time();
    static double unscaledTime();
    static double fixedTime();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float timeScale();
    static float fixedDeltaTime();
    static int64_t frameCount();

    // A negative or non-finite scale is taken as 0 (frozen).
    static void SetTimeScale(float scale);
    static void SetFixedDeltaTime(float seconds);
    // Sets the scale and the matching physics step together.
    static void SetTimeScaleAndStep(float scale);

private:
    static const TimeState& State();
};

}  // namespace skid
