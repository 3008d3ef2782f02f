/*
 * Drives the engine frame by frame: RunOnce pumps the window's events, then Frame steps the
 * engine, swaps the buffers and lets Pace sleep off the rest of the period. Run and RunAndCapture
 * repeat this and count through m_frames. The window, engine and renderer are held by reference
 * and must outlive the loop.
 */
#include "platform/window/WindowFrameLoop.h"

#include "platform/engine/Engine.h"
#include "platform/window/Window.h"
#include "platform/window/WindowRenderer.h"

#include <algorithm>
#include <thread>

namespace skid {

namespace {
// milliseconds: how long a paused game sleeps on the window's events at a time
constexpr int PAUSED_WAIT_MILLISECONDS = 100;
}  // namespace

WindowFrameLoop::WindowFrameLoop(Window& window, Engine& engine, WindowRenderer& renderer, const Clock* clock)
    : m_window(window), m_engine(engine), m_renderer(renderer), m_clock(clock ? clock : &m_systemClock) {
    m_window.Attach(engine);
    m_engine.SetRenderer(&m_renderer);
    m_engine.SetClock(m_clock);
    m_nextFrame = std::chrono::steady_clock::now();
}

// The engine may outlive the loop, and its clock may be the loop's own m_systemClock.
WindowFrameLoop::~WindowFrameLoop() {
    m_engine.SetRenderer(nullptr);
    m_engine.SetClock(nullptr);
}

bool WindowFrameLoop::RunOnce() {
    if (m_engine.IsQuitting()) return false;
    m_window.PumpEvents(m_window.IsPaused() ? PAUSED_WAIT_MILLISECONDS : 0);
    // Asked again because the events just handled may have started or ended the pause.
    if (m_window.IsPaused()) {
        m_wasPaused = true;
        return !m_engine.IsQuitting();
    }
    if (m_wasPaused) {
        m_wasPaused = false;
        m_engine.SetClock(m_clock);  // the time away is not a frame
        m_nextFrame = std::chrono::steady_clock::now();
    }
    Frame(false);
    return !m_engine.IsQuitting();
}

int64_t WindowFrameLoop::Run(int64_t frames) {
    const int64_t start = m_frames;
    // Paused passes do not raise m_frames, so a limited run waits through a pause and still
    // delivers its full number.
    while ((frames <= 0 || m_frames - start < frames) && RunOnce()) {
    }
    return m_frames - start;
}

Screenshot WindowFrameLoop::RunAndCapture(int64_t frames) {
    const int64_t before = std::max<int64_t>(frames, 1) - 1;
    // The guard matters: Run(0) would go on without limit. For 5 frames, 4 run here and the fifth
    // is captured.
    if (before > 0) Run(before);
    // Cleared first, so quitting on the way returns an empty picture instead of an older one.
    m_captured = Screenshot{};
    if (!m_engine.IsQuitting()) {
        m_window.PumpEvents();
        Frame(true);
    }
    return std::move(m_captured);
}

void WindowFrameLoop::Frame(bool capture) {
    m_engine.Step();
    ++m_frames;
    // Read before the swap, after which the back buffer's contents are undefined.
    if (capture) m_captured = Screenshot::ReadFramebuffer(m_window.GetDrawableSize());
    m_window.SwapBuffers();
    Pace();
}

void WindowFrameLoop::Pace() {
    const int target = m_engine.GetTargetFrameRate();
    const auto now = std::chrono::steady_clock::now();
    if (target <= 0) {
        m_nextFrame = now;
        return;
    }
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / target));
    // A late frame starts the schedule again rather than rushing the next few to catch up.
    m_nextFrame = std::max(m_nextFrame + period, now);
    // At 60 frames a second the period is about 16.7 ms. With the last slot at 100, a frame done
    // at 110 sleeps until 116.7; one done at 130 moves the slot to 130 and does not sleep.
    if (m_nextFrame > now) std::this_thread::sleep_until(m_nextFrame);
}

}  // namespace skid
