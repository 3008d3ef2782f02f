#pragma once

#include "platform/engine/StaticResets.h"

namespace skid {

// The engine's own reporting switches: its usage analytics, the device statistics sent with them,
// the limit on tracking the user, and performance reporting. Nothing in the engine reports yet; the
// switches are kept so that whatever reports later reads the player's choice, and each change is
// logged. A launch starts with everything off and tracking limited until the game decides.
class EngineReporting {
public:
    struct Switches {
        bool usageAnalytics = false;
        bool deviceStatistics = false;
        bool limitUserTracking = true;
        bool performanceReporting = false;
        bool operator==(const Switches&) const = default;
    };

    static void SetUsageAnalytics(bool enabled);
    static void SetDeviceStatistics(bool enabled);
    static void SetLimitUserTracking(bool limited);
    static void SetPerformanceReporting(bool enabled);
    static const Switches& Get() { return s_switches; }

    // Back to the launch state.
    static void Reset() { s_switches = Switches{}; }

private:
    static Switches s_switches;
    static inline const bool s_resetRegistered = StaticResets::Register("EngineReporting", &Reset);
};

}  // namespace skid
