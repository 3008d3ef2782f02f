/*
 * Keeps the reporting switches in one static value and sends each setter through a shared helper
 * that stores and logs changes.
 */
#include "platform/engine/EngineReporting.h"

#include "platform/log/Log.h"

namespace skid {

EngineReporting::Switches EngineReporting::s_switches{};

namespace {
// An equal value returns early, so limiting tracking right after launch logs nothing: that switch
// already starts on.
void Switch(bool& current, bool wanted, const char* name) {
    if (current == wanted) return;
    current = wanted;
    Log::Info("engine: {} {}", name, wanted ? "on" : "off");
}
}  // namespace

void EngineReporting::SetUsageAnalytics(bool enabled) {
    Switch(s_switches.usageAnalytics, enabled, "usage analytics");
}

void EngineReporting::SetDeviceStatistics(bool enabled) {
    Switch(s_switches.deviceStatistics, enabled, "device statistics");
}

void EngineReporting::SetLimitUserTracking(bool limited) {
    Switch(s_switches.limitUserTracking, limited, "user-tracking limit");
}

void EngineReporting::SetPerformanceReporting(bool enabled) {
    Switch(s_switches.performanceReporting, enabled, "performance reporting");
}

}  // namespace skid
