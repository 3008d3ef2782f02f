/*
 * Translates a progression step into the status and three names that the game analytics SDK takes.
 * It does not ask whether the SDK is ready, but leaves it to the SDK to refuse.
 */
#include "analytics/GAProvider.h"

#include "platform/analyticssdk/AnalyticsSdk.h"

namespace QNAnalytics {

void GAProvider::SendProgressionEvent(int levelNumber, int stageNumber, QNCore::ProgressPhase progressPhase,
                                      QNCore::ProgressState progressState, int score) {
    if (!m_sdk) return;
    using Status = skid::IGameAnalyticsSdk::ProgressionStatus;
    // Any state other than START and COMPLETE is reported as FAIL.
    const Status status = progressState == QNCore::ProgressState::START      ? Status::START
                          : progressState == QNCore::ProgressState::COMPLETE ? Status::COMPLETE
                                                                             : Status::FAIL;
    const char* phase =
        progressPhase == QNCore::ProgressPhase::FIGHT_WITH_BOSS ? "Fight_With_Boss" : "Level_Progress";
    // Level 3, stage 1 becomes "Level_3" and "Stage_1". NO_SCORE is passed as no value, so it is
    // not reported as a real score.
    m_sdk->AddProgressionEvent(status, "Level_" + std::to_string(levelNumber),
                               "Stage_" + std::to_string(stageNumber), phase,
                               score == NO_SCORE ? std::nullopt : std::optional<int>(score));
}

}  // namespace QNAnalytics
