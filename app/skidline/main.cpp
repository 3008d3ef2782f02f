#include "HeadlessRunner.h"

#include "platform/log/Log.h"

#include <CLI/CLI.hpp>

#include <cstdlib>

int main(int argc, char** argv) {
    CLI::App app{"Skidline: drag to aim, release to boost"};
    skidline::RunOptions options;
    app.add_flag("--headless", options.headless, "run without a window, the autopilot driving");
    app.add_option("--frames", options.frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
    app.add_option("--races", options.races, "headless: stop after this many races")
        ->check(CLI::PositiveNumber);
    app.add_option("--seed", options.seed, "seed of the game's random source");
    app.add_option("--data-dir", options.dataDir,
                   "where saved data lives (default: the user's data directory)");
    app.add_option("--screenshot", options.screenshot, "write a PNG of the last frame to this file");
    options.assetsDir = SKIDLINE_ASSETS_DIR;
    app.add_option("--assets-dir", options.assetsDir, "the game's read-only data (tracks, settings, texts)");
    CLI11_PARSE(app, argc, argv);

    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool hasDisplay = (display && *display) || (wayland && *wayland);
    if (!options.headless) {
        if (hasDisplay)
            skid::Log::Info("the game window is not built yet; running headless");
        else
            skid::Log::Info("no display: running headless");
    }
    return skidline::RunHeadless(options);
}
