#pragma once

#include "boot/ServerConnection.h"
#include "platform/adnetwork/SimulatedAdSdk.h"

#include <cstdint>
#include <string>

namespace skidline {

struct RunOptions {
    bool headless = false;
    int frames = 0;  // 0: run until the races are done
    int races = 3;
    uint64_t seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::string screenshot;
    std::string audioOut;    // headless: the run's mix as a WAV file
    bool autopilot = false;  // window: the autopilot plays instead of the mouse
    double frameSeconds = 1.0 / 60.0;
    QNCore::ServerConnection server{};        // none: no back-end
    skid::SimulatedAdSdk::Script adScript{};  // how the simulated ad network behaves
};

// The exit code when start-up refused to go on (the saved data cannot be kept).
inline constexpr int START_FAILURE_EXIT_CODE = 2;
// The exit code for a launch option that cannot be used (a server URL the game may not send to).
inline constexpr int BAD_OPTION_EXIT_CODE = 2;

// Tells the player on standard error why start-up refused to go on.
void ReportStartFailure(const std::string& failure);

// Runs the game without a window on the manual clock and prints what happened. Returns the
// process exit code.
int RunHeadless(const RunOptions& options);

}  // namespace skidline
