/*
 * Turns the command line into RunOptions and picks the runner. CLI11 checks the number ranges
 * while parsing; main then loads the ad script and builds the server connection, and a problem
 * with either ends the process before a runner starts. Unless --headless is given it tries the
 * window first, and falls back to RunHeadless with the same options when there is no display or no
 * window opens.
 */
#include "AdScript.h"
#include "HeadlessRunner.h"
#include "WindowRunner.h"

#include "platform/log/Log.h"
#include "platform/window/Window.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

// A whole number in [low, high], read exactly: no sign a type would not hold, no silent wrap or cap
// (CLI11's own ranges print their bounds as 300-digit floats, and an unsigned option takes
// 18446744073709551616 as its largest value).
template <typename T>
CLI::Validator WholeNumberIn(T low, T high) {
    // Built once and captured by value, because the validator is used after this function has
    // returned. It serves both as the validator's description and as the end of the refusal
    // message.
    const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            T value{};
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            // from_chars accepts a valid beginning, so "5x" yields 5 and is refused only because
            // `stop` falls short of the end. For an unsigned type it takes no minus sign, so "-1"
            // is an error and does not wrap.
            if (text.empty() || error != std::errc{} || stop != end || value < low || value > high)
                return "\"" + text + "\" is not " + range;
            // CLI11 reads an empty string as accepted and any other as the error to show.
            return {};
        },
        range);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Skidline: drag to aim, release to boost"};
    skidline::RunOptions options;
    app.add_flag("--headless", options.headless, "run without a window, the autopilot driving");
    constexpr int MAX_COUNT = std::numeric_limits<int>::max();
    // 0 is allowed here and means no frame limit, while --races starts at 1.
    app.add_option("--frames", options.frames, "stop after this many frames")
        ->check(WholeNumberIn<int>(0, MAX_COUNT));
    app.add_option("--races", options.races, "headless: stop after this many races")
        ->check(WholeNumberIn<int>(1, MAX_COUNT));
    app.add_option("--seed", options.seed, "seed of the game's random source")
        ->check(WholeNumberIn<uint64_t>(0, std::numeric_limits<uint64_t>::max()));
    app.add_option("--data-dir", options.dataDir,
                   "where saved data lives (default: the user's data directory)");
    app.add_option("--screenshot", options.screenshot, "window: write a PNG of the last frame to this file");
    app.add_option("--audio-out", options.audioOut, "headless: write the run's sound as a 16-bit WAV file");
    app.add_flag("--autopilot", options.autopilot,
                 "window: the autopilot plays (demos, screenshots of a race, frame-rate figures)");
    // Set before parsing: CLI11 writes the variable only when the option is given, so otherwise
    // the compiled-in directory stays.
    options.assetsDir = SKIDLINE_ASSETS_DIR;
    app.add_option("--assets-dir", options.assetsDir, "the game's read-only data (tracks, settings, texts)");
    // CLI11 keeps references to the variables it fills, so these locals have to live until
    // CLI11_PARSE has run.
    std::string serverURL, serverCA;
    bool serverLog = false;
    app.add_option("--server", serverURL,
                   "the back-end's base URL (https, or http to loopback); live calls go under live/, test "
                   "ones under test/");
    app.add_option("--server-ca", serverCA,
                   "a PEM file of the certificate authorities to trust for --server");
    app.add_flag("--server-log", serverLog, "log each server request and answer (never keys or signatures)");
    std::string adScriptFile;
    app.add_option("--ad-script", adScriptFile,
                   "a JSON script for the simulated ad network: fill, latency, faults by show number");
    // The macro returns from main by itself, with 0 after --help and with CLI11's own code for an
    // option it rejects, not BAD_OPTION_EXIT_CODE.
    CLI11_PARSE(app, argc, argv);

    if (!adScriptFile.empty()) {
        std::string adProblem;
        std::optional<skid::SimulatedAdSdk::Script> script = skidline::ReadAdScript(adScriptFile, adProblem);
        if (!script) {
            std::fprintf(stderr, "skidline: --ad-script: %s\n", adProblem.c_str());
            return skidline::BAD_OPTION_EXIT_CODE;
        }
        options.adScript = std::move(*script);
    }

    std::string problem;
    // Called even when --server is absent. A non-empty `problem` is the sign of failure tested
    // here, so the string has to start out empty.
    options.server = QNCore::ServerConnection::ForLaunch(serverURL, serverCA, serverLog, problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "skidline: --server: %s\n", problem.c_str());
        return skidline::BAD_OPTION_EXIT_CODE;
    }

    if (!options.headless) {
        if (skid::Window::HasDisplay()) {
            // This tests whether there is an exit code, not its value: a window run that ended
            // with 0 still returns here and is not played again headless.
            if (std::optional<int> exitCode = skidline::RunInWindow(options)) return *exitCode;
            skid::Log::Info("no game window could be opened: running headless");
        } else {
            skid::Log::Info("no display: running headless");
        }
    }
    // Both fallbacks above come through here as well as --headless, so the warning covers each way
    // of ending up without a window.
    if (!options.screenshot.empty())
        skid::Log::Warn("a screenshot needs the window; none is written headless");
    return skidline::RunHeadless(options);
}
