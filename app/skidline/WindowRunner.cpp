/*
 * Plays the game in a desktop window, with sound through the speakers and haptics on a connected
 * controller. RunInWindow opens the window and renderer first, because a failure there returns
 * none and the caller can still run headless; after that it returns an exit code. It then builds
 * the session, joins window, engine and renderer in a frame loop, attaches speakers and rumble,
 * and runs the loop or captures a picture. At the end it detaches the speakers and the controller,
 * which this function owns, from the engine and the haptics.
 */
#include "WindowRunner.h"

#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "platform/audio/AudioClip.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Files.h"
#include "platform/window/ControllerRumble.h"
#include "platform/window/SdlAudioDevice.h"
#include "platform/window/Window.h"
#include "platform/window/WindowFrameLoop.h"
#include "platform/window/WindowRenderer.h"
#include "scenes/BootScene.h"
#include "scenes/GameSession.h"
#include "scenes/HapticDesigns.h"
#include "services/haptics/HapticsDesktop.h"
#include "services/haptics/HapticsManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace skidline {

// The audio queue's depth over the run, in milliseconds ahead of the speakers.
namespace {
// Once sorted, the middle element is the median; for an even count it is the upper of the two
// middle ones, so of 4 samples the third. The empty check also protects the indexing and back().
void ReportQueueDepth(const skid::SdlAudioDevice& speakers) {
    std::vector<int> depths = speakers.DepthSamples();
    if (depths.empty()) return;
    std::sort(depths.begin(), depths.end());
    // 1000.0 makes this a floating-point division, so a depth below one millisecond is not cut to
    // 0.
    const auto ms = [](int frames) { return 1000.0 * frames / skid::AudioClip::SAMPLE_RATE; };
    skid::Log::Info(
        "audio: queue depth before each top-up: median {:.1f} ms, largest {:.1f} ms, target {:.0f} ms",
        ms(depths[depths.size() / 2]), ms(depths.back()), ms(speakers.TargetFrames()));
}

}  // namespace

std::optional<int> RunInWindow(const RunOptions& options) {
    // The player leaving the window (for the store page, say) is the phone's trip to the background.
    skid::WindowOptions windowOptions;
    windowOptions.pauseOnFocusLoss = true;
    std::unique_ptr<skid::Window> window = skid::Window::Open(windowOptions);
    if (!window) return std::nullopt;
    skid::WindowRenderer renderer(*window);
    // The session does not exist yet, so returning none here leaves nothing of the game to undo.
    if (!renderer.Initialise()) return std::nullopt;

    // No frameSeconds is handed over, unlike in the headless run, so that option has no effect in
    // the window.
    QNScenes::GameSession session({.dataDirectory = options.dataDir,
                                   .assetsDirectory = options.assetsDir,
                                   .server = options.server,
                                   .seed = options.seed,
                                   .adScript = options.adScript,
                                   .autopilot = options.autopilot,
                                   .calendar = QNScenes::SessionCalendar::REAL});
    skid::WindowFrameLoop loop(*window, session.GetEngine(), renderer);
    // Before the first frame, so the boot's sounds reach the speakers; none keeps the silent device.
    std::unique_ptr<skid::SdlAudioDevice> speakers = skid::SdlAudioDevice::Open();
    if (speakers) session.GetEngine().GetAudio().SetOutput(speakers.get());
    const QNScenes::GameSession::StartResult started = session.Start();
    if (started == QNScenes::GameSession::StartResult::NOT_BOOTED) return 1;
    // The window shows start-up's reason until the player closes it; there is no game to play.
    const bool refused = started == QNScenes::GameSession::StartResult::REFUSED;
    if (refused) ReportStartFailure(session.GetStartFailure());
    // A connected game controller feels the haptics' pulses.
    std::unique_ptr<skid::ControllerRumble> rumble = skid::ControllerRumble::Open();
    // Pulses are wired up only when a controller, the bootstrap, its haptics and a desktop
    // back-end are all there. The cast gives null for another kind of back-end, and the game then
    // plays on without rumble.
    if (QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance();
        rumble && bootstrap && bootstrap->GetHaptics())
        if (auto* desktop = dynamic_cast<HapticsDesktop*>(bootstrap->GetHaptics()->GetBackEnd()))
            desktop->SetRumble([controller = rumble.get()](QNCore::HapticType type) {
                // The callback holds a bare pointer to the controller that `rumble` owns, which is
                // why it is replaced by an empty one before this function returns.
                const QNScenes::RumbleDesign feel = QNScenes::RumbleFor(type);
                controller->Pulse(feel.strength, feel.milliseconds);
            });

    const auto start = std::chrono::steady_clock::now();
    int exitCode = 0;
    if (!options.screenshot.empty()) {
        // A capture needs a definite last frame, so a frame count of 0, which means no limit
        // elsewhere, becomes 120 here.
        const int frames = options.frames > 0 ? options.frames : SCREENSHOT_FRAMES;
        skid::Screenshot shot = loop.RunAndCapture(frames);
        if (!shot.WritePng(options.screenshot)) exitCode = 1;
    } else {
        loop.Run(options.frames);
    }
    // steady_clock does not jump when the system time is changed, so the frame rate below stays
    // meaningful.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t frames = loop.FramesRun();
    std::printf("window: %lld frames in %.2f s (%.1f frames per second)\n", static_cast<long long>(frames),
                seconds, seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
    session.Quit();
    // The bootstrap is looked up again and tested for null, since the session has quit since the
    // rumble was set.
    if (QNCore::Bootstrap* bootstrap = QNCore::Bootstrap::Instance(); bootstrap && bootstrap->GetHaptics())
        if (auto* desktop = dynamic_cast<HapticsDesktop*>(bootstrap->GetHaptics()->GetBackEnd()))
            desktop->SetRumble({});
    // The speakers are declared after the session and so are destroyed before it. Without this
    // reset the engine would still point at them while it is being torn down.
    session.GetEngine().GetAudio().SetOutput(nullptr);
    if (speakers) ReportQueueDepth(*speakers);
    // A refused start outranks the rest: even if the screenshot also failed and set 1, the caller
    // gets START_FAILURE_EXIT_CODE.
    return refused ? START_FAILURE_EXIT_CODE : exitCode;
}

}  // namespace skidline
