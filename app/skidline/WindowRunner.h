#pragma once

#include "HeadlessRunner.h"

#include <optional>

namespace skidline {

// Plays the game in the desktop window from the boot scene on the real clock. With `frames` it
// stops after that many; with `screenshot` it writes a PNG of the last frame (after `frames`
// frames, or SCREENSHOT_FRAMES without). Returns the exit code, or none when no window could be
// opened, so the caller can run headless instead.
std::optional<int> RunInWindow(const RunOptions& options);

inline constexpr int SCREENSHOT_FRAMES = 120;

}  // namespace skidline
