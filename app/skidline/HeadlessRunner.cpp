#include "HeadlessRunner.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"

#include <cstdio>

namespace skidline {

namespace {
// Without races to finish yet, a plain headless run lasts this long.
constexpr int DEFAULT_FRAMES = 600;
}  // namespace

int RunHeadless(const RunOptions& options) {
    skid::Engine engine(options.seed);
    int frames = options.frames > 0 ? options.frames : DEFAULT_FRAMES;
    engine.RunFrames(frames, options.frameSeconds);
    const skid::TimeState& time = engine.GetTimeState();
    std::printf("headless: %lld frames, %.3f s of game time, %lld physics steps, %zu objects\n",
                static_cast<long long>(time.frameCount), time.time,
                static_cast<long long>(time.fixedStepCount), engine.GetScene().ObjectCount());
    engine.Quit();
    return 0;
}

}  // namespace skidline
