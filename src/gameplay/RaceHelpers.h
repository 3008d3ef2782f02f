#pragma once

#include <cstdint>

namespace QNGameplay {

// How a finishing position ends a level.
class RaceHelpers {
public:
    // Stored and sent as these numbers: never renumber.
    enum class FinishedState : int32_t { WON = 0, PASSED = 1, LOST = 2 };

    // WON for first place; LOST for a place worse than the settings' win requirement; else PASSED.
    // Without a settings document the requirement is 0, so only a win passes.
    static FinishedState GetFinishedState(int32_t pos);
    // The settings' worst place that still passes (0 without a settings document).
    static int32_t WinRequirement();
    static FinishedState GetFinishedState(int32_t pos, int32_t winRequirement);
};

}  // namespace QNGameplay
