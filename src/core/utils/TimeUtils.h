#pragma once

#include <cstdint>

namespace QNCore::Utils {

// Calendar time since 1970-01-01 00:00 UTC, read from the engine's wall clock so tests and seeded
// headless runs set it (the system clock when no engine is running).
class TimeUtils {
public:
    static constexpr int64_t SECOND = 1000;
    static constexpr int64_t MINUTE = 60000;
    static constexpr int64_t HOUR = 3600000;
    static constexpr int64_t DAY = 86400000;

    // Whole milliseconds, truncated.
    static int64_t GetEpochTimeMills();
    // Whole seconds, truncated.
    static int64_t GetEpochTimeSeconds() { return GetEpochTimeMills() / SECOND; }
};

}  // namespace QNCore::Utils
