/*
 * Gives an engine a hand-set clock and checks the milliseconds, the seconds and a one-day step.
 */
#include "core/utils/TimeUtils.h"

#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

namespace QNCore::Utils {
namespace {

TEST(TimeUtils, ReadsTheEnginesWallClockAndTruncatesToSeconds) {
    skid::Engine engine;
    // The tail of 999 ms tells truncation from rounding, which would give 1766000001 seconds.
    skid::ManualWallClock clock(1'766'000'000'999);
    engine.SetWallClock(&clock);
    EXPECT_EQ(TimeUtils::GetEpochTimeMills(), 1'766'000'000'999);
    EXPECT_EQ(TimeUtils::GetEpochTimeSeconds(), 1'766'000'000);
    clock.Advance(TimeUtils::DAY);
    EXPECT_EQ(TimeUtils::GetEpochTimeMills(), 1'766'086'400'999);
    engine.SetWallClock(nullptr);
    EXPECT_GT(TimeUtils::GetEpochTimeMills(), 1'700'000'000'000);  // back on the system clock
}

}  // namespace
}  // namespace QNCore::Utils
