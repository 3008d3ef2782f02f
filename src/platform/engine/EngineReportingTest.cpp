/*
 * Checks the launch values of the reporting switches, that only real changes are logged, and that
 * Reset brings the launch values back.
 */
#include "platform/engine/EngineReporting.h"

#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skid {
namespace {

// Looks for the prefix anywhere in a line, so text in front of it does not matter and other
// messages are not counted.
size_t EngineLines(const LogCapture& log) {
    const auto lines = log.Lines();
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.find("engine: ") != l.npos; }));
}

TEST(EngineReporting, StartsSilentAndLogsEachSwitchOnlyWhenItChanges) {
    // The switches are static and outlive a test, so earlier changes are cleared first.
    EngineReporting::Reset();
    EXPECT_EQ(EngineReporting::Get(), EngineReporting::Switches{});
    EXPECT_FALSE(EngineReporting::Get().usageAnalytics) << "nothing reports before the game decides";
    EXPECT_TRUE(EngineReporting::Get().limitUserTracking);

    LogCapture log;
    EngineReporting::SetUsageAnalytics(true);
    EngineReporting::SetDeviceStatistics(true);
    // Tracking starts limited, so false is the change here and brings the count to four.
    EngineReporting::SetLimitUserTracking(false);
    EngineReporting::SetPerformanceReporting(true);
    EXPECT_EQ(EngineReporting::Get(), (EngineReporting::Switches{true, true, false, true}));
    EXPECT_EQ(EngineLines(log), 4u);
    EXPECT_TRUE(log.Contains("engine: user-tracking limit off"));

    EngineReporting::SetUsageAnalytics(true);
    EngineReporting::SetLimitUserTracking(false);
    EXPECT_EQ(EngineLines(log), 4u) << "the same value again is no change";
    EngineReporting::SetPerformanceReporting(false);
    EXPECT_TRUE(log.Contains("engine: performance reporting off"));
    EXPECT_EQ(EngineLines(log), 5u);

    EngineReporting::Reset();
    EXPECT_EQ(EngineReporting::Get(), EngineReporting::Switches{});
}

}  // namespace
}  // namespace skid
