/*
 * Plays the game without a window, the autopilot driving at a fixed frame time, and reports the
 * run as text. RunHeadless opens the optional sound file, starts a session and subscribes to the
 * ad and race events, which print a line each as they happen. It then ticks a set number of
 * frames, or until enough races are done. Last it sums up the run, hashes the scene, quits the
 * session and closes the sound file.
 */
#include "HeadlessRunner.h"

#include "ads/AdEvents.h"
#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "core/stats/UseStatsManager.h"
#include "gameplay/GameplayEvents.h"
#include "platform/audio/WavWriter.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Files.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/GameSession.h"
#include "ui/screens/ScreenManager.h"

#include <cstdio>

namespace skidline {

namespace {
// A race that has not finished after this much real time on the manual clock is stuck.
constexpr double MAX_SECONDS_PER_RACE = 600.0;

// The level is printed one higher than it is stored, so level 0 shows as 1. The flush lets a
// script reading through a pipe see each race as it ends.
void PrintRace(const QNGameplay::RaceResult& result) {
    std::printf("race level=%d track=%s position=%d time=%.1f coins=%d\n", result.level + 1,
                result.trackID.c_str(), result.position, static_cast<double>(result.raceTime), result.coins);
    std::fflush(stdout);
}

// False while there is no screen manager or no current screen, so the wait in RunHeadless simply
// goes on.
bool BackOnStartScreen() {
    const UI::ScreenManager* screens = UI::ScreenManager::Find();
    const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen && screen->GetScreenID() == UI::ScreenID::START_SCREEN;
}
}  // namespace

void ReportStartFailure(const std::string& failure) {
    std::fprintf(stderr, "skidline: cannot start: %s\n", failure.c_str());
}

// Returns 1 when the boot fails, too few races finish or the sound file is not written whole, and
// 2 when that file cannot be opened or start-up refuses to go on.
int RunHeadless(const RunOptions& options) {
    // Opened before anything runs: a path that cannot be written stops the run before its first frame.
    skid::WavWriter audioOut;
    if (!options.audioOut.empty()) {
        std::string problem;
        if (!audioOut.Open(options.audioOut, problem)) {
            std::fprintf(stderr, "skidline: --audio-out: %s\n", problem.c_str());
            return BAD_OPTION_EXIT_CODE;
        }
    }
    QNScenes::GameSession session({.dataDirectory = options.dataDir,
                                   .assetsDirectory = options.assetsDir,
                                   .server = options.server,
                                   .seed = options.seed,
                                   .adScript = options.adScript,
                                   .frameSeconds = options.frameSeconds,
                                   .autopilot = true});
    // The engine gets a bare pointer. The writer is declared before the session and so outlives
    // it, even on the early returns below, which do not reset the output.
    if (audioOut.IsOpen()) session.GetEngine().GetAudio().SetOutput(&audioOut);
    switch (session.Start()) {
        case QNScenes::GameSession::StartResult::NOT_BOOTED:
            return 1;
        case QNScenes::GameSession::StartResult::REFUSED:
            ReportStartFailure(session.GetStartFailure());
            session.Quit();
            return START_FAILURE_EXIT_CODE;
        case QNScenes::GameSession::StartResult::PLAYING:
            break;
    }

    skid::Connection onAd = QNAds::AdEvents::AdRequestEnded.Subscribe([](const QNAds::AdRequestOutcome& ad) {
        std::printf("ad %s location=%s result=%s\n", ad.kind.c_str(), ad.location.c_str(), ad.result.c_str());
        std::fflush(stdout);
    });

    int racesFinished = 0;
    // The event's own number is ignored and the result is read from the controller. A race without
    // a result is neither printed nor counted towards the target. The counter is captured by
    // reference, so it has to be declared before this connection.
    skid::Connection onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&racesFinished](int) {
        const QNGameplay::GameController* controller = QNGameplay::GameController::Find();
        if (!controller || !controller->GetLastRaceResult()) return;
        PrintRace(*controller->GetLastRaceResult());
        ++racesFinished;
    });

    int exitCode = 0;
    // With a frame count the races are not a target, and finishing none of them still exits with
    // 0.
    if (options.frames > 0) {
        session.Tick(options.frames);
    } else {
        // After the last race the reward is collected, so the next run starts with it in the bank.
        const auto maxFrames =
            static_cast<int64_t>(MAX_SECONDS_PER_RACE / options.frameSeconds) * options.races;
        // The cap grows with the races asked for: at 60 frames a second, 600 seconds come to about
        // 36000 frames a race, so three races get about 108000. Reaching it ends the wait, and the
        // race count then decides whether the run failed.
        session.TickUntil([&] { return racesFinished >= options.races && BackOnStartScreen(); }, maxFrames);
        if (racesFinished < options.races) {
            skid::Log::Error("headless: only {} of {} races finished in {} frames", racesFinished,
                             options.races, session.FramesTicked());
            exitCode = 1;
        }
    }

    const skid::TimeState& time = session.GetEngine().GetTimeState();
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
    // Taken before Quit, so the hash covers the scene as the last frame left it.
    const uint64_t stateHash = QNScenes::GameStateHash(session.GetScene());
    session.Quit();
    // The writer is detached before it is closed, so the engine no longer holds an output whose
    // file is finished. A failed close turns an otherwise good run into exit code 1.
    session.GetEngine().GetAudio().SetOutput(nullptr);
    if (audioOut.IsOpen() && !audioOut.Close()) {
        std::fprintf(stderr, "skidline: --audio-out: %s was not written whole\n", options.audioOut.c_str());
        exitCode = 1;
    }
    // The last line on standard error, on its own, so scripts compare runs without parsing the log.
    std::fprintf(stderr, "state hash %016llx\n", static_cast<unsigned long long>(stateHash));
    return exitCode;
}

}  // namespace skidline
