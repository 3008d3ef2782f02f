#pragma once

#include "platform/analyticssdk/AnalyticsSdk.h"
#include "platform/analyticssdk/SdkStandIn.h"

namespace skid {

// The game-analytics SDK on the desktop: writes what it receives to "sdk_game_analytics.jsonl".
class GameAnalyticsStandIn final : public IGameAnalyticsSdk, public SdkStandIn {
public:
    // Also part of the log's file name, so changing it moves the output to another file.
    static constexpr const char* NAME = "game_analytics";
    explicit GameAnalyticsStandIn(const Files* files, Faults faults = {}) : SdkStandIn(files, NAME, faults) {}

    void Initialise() override;
    bool IsInitialised() const override { return IsReady(); }
    void AddProgressionEvent(ProgressionStatus status, const std::string& progression1,
                             const std::string& progression2, const std::string& progression3,
                             std::optional<int> score) override;
};

}  // namespace skid
