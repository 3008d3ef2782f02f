#include "HeadlessRunner.h"

#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "core/stats/UseStatsManager.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Files.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "ui/screens/ScreenManager.h"

#include <cmath>
#include <cstdio>

namespace skidline {

namespace {
// A race that has not finished after this much real time on the manual clock is stuck.
constexpr double MAX_SECONDS_PER_RACE = 600.0;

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

void PrintRace(const QNGameplay::RaceResult& result) {
    std::printf("race level=%d track=%s position=%d time=%.1f coins=%d\n", result.level + 1,
                result.trackID.c_str(), result.position, static_cast<double>(result.raceTime), result.coins);
    std::fflush(stdout);
}

bool BackOnStartScreen() {
    const UI::ScreenManager* screens =
        UI::ScreenManager::HasInstance() ? UI::ScreenManager::Instance() : nullptr;
    const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen && screen->GetScreenID() == UI::ScreenID::START_SCREEN;
}
}  // namespace

std::string StartFailure() {
    const QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
    return bootstrap ? bootstrap->GetStartFailure() : std::string();
}

int RunHeadless(const RunOptions& options) {
    std::filesystem::path dataDir = options.dataDir.empty() ? skid::Files::DefaultDataDirectory()
                                                            : std::filesystem::path(options.dataDir);
    // The device outlives the engine: the scene's services still use it while they shut down.
    skid::DesktopDevice device(dataDir.string());
    skid::Engine engine(options.seed);
    skid::PhysicsWorld physics(engine);
    FrameWallClock wallClock;
    engine.SetWallClock(&wallClock);
    QNScenes::RegisterBootScene(engine.GetResources(), {dataDir, options.assetsDir, &device});
    if (!engine.LoadScene(QNScenes::BOOT_SCENE)) return 1;
    if (const std::string failure = StartFailure(); !failure.empty()) {
        std::fprintf(stderr, "skidline: cannot start: %s\n", failure.c_str());
        engine.Quit();
        return START_FAILURE_EXIT_CODE;
    }
    engine.GetScene().CreateGameObject("Autopilot")->AddComponent<QNGameplay::Autopilot>();

    int racesFinished = 0;
    skid::Connection onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&racesFinished](int) {
        const QNGameplay::GameController* controller =
            QNGameplay::GameController::HasInstance() ? QNGameplay::GameController::Instance() : nullptr;
        if (!controller || !controller->GetLastRaceResult()) return;
        PrintRace(*controller->GetLastRaceResult());
        ++racesFinished;
    });

    const auto tick = [&] {
        engine.Tick(options.frameSeconds);
        wallClock.Advance(options.frameSeconds);
    };
    int exitCode = 0;
    if (options.frames > 0) {
        for (int i = 0; i < options.frames && !engine.IsQuitting(); ++i) tick();
    } else {
        // After the last race the reward is collected, so the next run starts with it in the bank.
        const auto maxFrames =
            static_cast<int64_t>(MAX_SECONDS_PER_RACE / options.frameSeconds) * options.races;
        int64_t frame = 0;
        while (frame < maxFrames && !engine.IsQuitting() &&
               !(racesFinished >= options.races && BackOnStartScreen())) {
            tick();
            ++frame;
        }
        if (racesFinished < options.races) {
            skid::Log::Error("headless: only {} of {} races finished in {} frames", racesFinished,
                             options.races, frame);
            exitCode = 1;
        }
    }

    const skid::TimeState& time = engine.GetTimeState();
    if (options.frames > 0) {
        QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
        int boots = bootstrap && bootstrap->GetUseStatsManager()
                        ? bootstrap->GetUseStatsManager()->GetNumberOfBoots()
                        : 0;
        std::printf("headless: boot %d, %lld frames, %.3f s of game time, %lld physics steps\n", boots,
                    static_cast<long long>(time.frameCount), time.time,
                    static_cast<long long>(time.fixedStepCount));
    }
    skid::Log::Info("headless: {} races, {} frames, {:.1f} s of game time", racesFinished, time.frameCount,
                    time.time);
    const uint64_t stateHash = QNScenes::GameStateHash(engine.GetScene());
    engine.Quit();
    // The last line on standard error, on its own, so scripts compare runs without parsing the log.
    std::fprintf(stderr, "state hash %016llx\n", static_cast<unsigned long long>(stateHash));
    return exitCode;
}

}  // namespace skidline
