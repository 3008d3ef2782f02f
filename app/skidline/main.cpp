#include "HeadlessRunner.h"
#include "WindowRunner.h"

#include "platform/log/Log.h"
#include "platform/window/Window.h"

#include <CLI/CLI.hpp>

#include <optional>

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
    app.add_option("--screenshot", options.screenshot, "window: write a PNG of the last frame to this file");
    app.add_flag("--autopilot", options.autopilot,
                 "window: the autopilot plays (demos, screenshots of a race, frame-rate figures)");
    options.assetsDir = SKIDLINE_ASSETS_DIR;
    app.add_option("--assets-dir", options.assetsDir, "the game's read-only data (tracks, settings, texts)");
    CLI11_PARSE(app, argc, argv);

    if (!options.headless) {
        if (skid::Window::HasDisplay()) {
            if (std::optional<int> exitCode = skidline::RunInWindow(options)) return *exitCode;
            skid::Log::Info("no game window could be opened: running headless");
        } else {
            skid::Log::Info("no display: running headless");
        }
    }
    if (!options.screenshot.empty())
        skid::Log::Warn("a screenshot needs the window; none is written headless");
    return skidline::RunHeadless(options);
}
