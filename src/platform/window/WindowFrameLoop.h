#pragma once

#include "platform/time/Clock.h"
#include "platform/window/Screenshot.h"

#include <chrono>
#include <cstdint>

namespace skid {

class Engine;
class Window;
class WindowRenderer;

// Runs the engine in the window on the real clock: each frame handles the window's events, runs
// one engine frame as long as the time since the last one, shows it, then waits for the engine's
// target frame rate (0 or less: as fast as the display takes frames).
//
// While the game is paused (the window minimised or hidden) no frame runs and the loop sleeps on
// the window's events; on resume the clock starts again from then, so the time in the background
// is not one huge frame.
class WindowFrameLoop {
public:
    // `clock`: the frame clock (none: the real one); tests and benchmarks may drive their own.
    WindowFrameLoop(Window& window, Engine& engine, WindowRenderer& renderer, const Clock* clock = nullptr);
    ~WindowFrameLoop();
    WindowFrameLoop(const WindowFrameLoop&) = delete;
    WindowFrameLoop& operator=(const WindowFrameLoop&) = delete;

    // One pass: events, and a frame unless paused. False once the engine quits.
    bool RunOnce();
    // Until the engine quits, or `frames` frames have run (0: no limit). The number of frames run.
    int64_t Run(int64_t frames = 0);
    // Runs `frames` frames (at least one) and returns a picture of the last one.
    Screenshot RunAndCapture(int64_t frames);

    int64_t FramesRun() const { return m_frames; }

private:
    void Frame(bool capture);
    void Pace();

    Window& m_window;
    Engine& m_engine;
    WindowRenderer& m_renderer;
    SystemClock m_systemClock;
    const Clock* m_clock;
    bool m_wasPaused = false;
    int64_t m_frames = 0;
    Screenshot m_captured;
    std::chrono::steady_clock::time_point m_nextFrame;
};

}  // namespace skid
