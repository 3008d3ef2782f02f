#pragma once

#include "analytics/Provider.h"

namespace skid {
class IGameAnalyticsSdk;
}

namespace QNAnalytics {

// The game-analytics SDK: progression events only. The SDK itself is started by the logo screen
// (AnalyticsHandler::InitialiseGameAnalytics).
class GAProvider final : public Provider {
public:
    static constexpr const char* NAME = "GA";
    static constexpr int NO_SCORE = -1;

    explicit GAProvider(skid::IGameAnalyticsSdk* sdk) : Provider(NAME), m_sdk(sdk) {}

    void SendProgressionEvent(int levelNumber, int stageNumber, QNCore::ProgressPhase progressPhase,
                              QNCore::ProgressState progressState, int score) override;

private:
    skid::IGameAnalyticsSdk* m_sdk;  // not owned; none: nothing is reported
};

}  // namespace QNAnalytics
