#include "WindowRunner.h"

#include "autopilot/Autopilot.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/Files.h"
#include "platform/window/Window.h"
#include "platform/window/WindowFrameLoop.h"
#include "platform/window/WindowRenderer.h"
#include "scenes/BootScene.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace skidline {

std::optional<int> RunInWindow(const RunOptions& options) {
    std::unique_ptr<skid::Window> window = skid::Window::Open();
    if (!window) return std::nullopt;
    skid::WindowRenderer renderer(*window);
    if (!renderer.Initialise()) return std::nullopt;

    std::filesystem::path dataDir = options.dataDir.empty() ? skid::Files::DefaultDataDirectory()
                                                            : std::filesystem::path(options.dataDir);
    // The device outlives the engine: the scene's services still use it while they shut down.
    skid::DesktopDevice device(dataDir.string());
    skid::Engine engine(options.seed);
    skid::PhysicsWorld physics(engine);
    skid::WindowFrameLoop loop(*window, engine, renderer);
    QNScenes::RegisterBootScene(engine.GetResources(), {dataDir, options.assetsDir, &device});
    if (!engine.LoadScene(QNScenes::BOOT_SCENE)) return 1;
    // The window shows start-up's reason until the player closes it; there is no game to play.
    const std::string failure = StartFailure();
    if (!failure.empty()) std::fprintf(stderr, "skidline: cannot start: %s\n", failure.c_str());
    if (options.autopilot && failure.empty()) {
        // The autopilot plays through the engine's scripted pointer; the mouse is not read.
        engine.SetPointerSource(nullptr);
        engine.GetScene().CreateGameObject("Autopilot")->AddComponent<QNGameplay::Autopilot>();
    }

    const auto start = std::chrono::steady_clock::now();
    int exitCode = 0;
    if (!options.screenshot.empty()) {
        const int frames = options.frames > 0 ? options.frames : SCREENSHOT_FRAMES;
        skid::Screenshot shot = loop.RunAndCapture(frames);
        if (!shot.WritePng(options.screenshot)) exitCode = 1;
    } else {
        loop.Run(options.frames);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int64_t frames = loop.FramesRun();
    std::printf("window: %lld frames in %.2f s (%.1f frames per second)\n", static_cast<long long>(frames),
                seconds, seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
    engine.Quit();
    return failure.empty() ? exitCode : START_FAILURE_EXIT_CODE;
}

}  // namespace skidline
