#include "HeadlessRunner.h"

#include "boot/Bootstrap.h"
#include "core/stats/UseStatsManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "scenes/BootScene.h"

#include <cmath>
#include <cstdio>

namespace skidline {

namespace {
// Without races to finish yet, a plain headless run lasts this long.
constexpr int DEFAULT_FRAMES = 600;

// Calendar time that moves with the frames, so a headless run's session lengths and stamps follow
// its own clock.
class FrameWallClock final : public skid::WallClock {
public:
    FrameWallClock() : m_start(skid::SystemWallClock().NowMilliseconds()) {}
    int64_t NowMilliseconds() const override {
        return m_start + static_cast<int64_t>(std::llround(m_seconds * 1000.0));
    }
    void Advance(double seconds) { m_seconds += seconds; }

private:
    int64_t m_start;
    double m_seconds = 0.0;
};
}  // namespace

int RunHeadless(const RunOptions& options) {
    std::filesystem::path dataDir = options.dataDir.empty() ? skid::Files::DefaultDataDirectory()
                                                            : std::filesystem::path(options.dataDir);
    skid::Engine engine(options.seed);
    FrameWallClock wallClock;
    engine.SetWallClock(&wallClock);
    skid::DesktopDevice device(dataDir.string());
    QNScenes::RegisterBootScene(engine.GetResources(), {dataDir, options.assetsDir, &device});
    if (!engine.LoadScene(QNScenes::BOOT_SCENE)) return 1;

    int frames = options.frames > 0 ? options.frames : DEFAULT_FRAMES;
    for (int i = 0; i < frames && !engine.IsQuitting(); ++i) {
        engine.Tick(options.frameSeconds);
        wallClock.Advance(options.frameSeconds);
    }

    const skid::TimeState& time = engine.GetTimeState();
    QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
    int boots = bootstrap && bootstrap->GetUseStatsManager()
                    ? bootstrap->GetUseStatsManager()->GetNumberOfBoots()
                    : 0;
    std::printf("headless: boot %d, %lld frames, %.3f s of game time, %lld physics steps\n", boots,
                static_cast<long long>(time.frameCount), time.time,
                static_cast<long long>(time.fixedStepCount));
    engine.Quit();
    return 0;
}

}  // namespace skidline
