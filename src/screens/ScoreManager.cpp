/*
 * Keeps the score and its records in static state shared by the whole program, and announces
 * changes through events. Scores move freely during play; records move only when UpdateRecords is
 * called.
 */
#include "screens/ScoreManager.h"

#include "core/Tessam.h"

#include <algorithm>
#include <limits>

namespace QNGameplay {

int32_t ScoreManager::GetBestScore() {
    return std::max(QNCore::Tessam::GetInt(BEST_SCORE_KEY, 0), 0);
}

void ScoreManager::AddScore(int32_t points) {
    // Added in 64 bits, so the sum cannot overflow before it is clamped: 10 plus -25 becomes 0.
    const int64_t sum = static_cast<int64_t>(s_score) + points;
    SetScore(static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max())));
}

void ScoreManager::SetScore(int32_t score) {
    s_score = std::max(score, 0);
    ScoreChanged.Raise(s_score);
}

void ScoreManager::UpdateRecords() {
    bool changed = false;
    if (s_score > GetBestScore()) {
        QNCore::Tessam::SetInt(BEST_SCORE_KEY, s_score);
        changed = true;
    }
    if (s_score > s_sessionBest) {
        s_sessionBest = s_score;
        changed = true;
    }
    if (changed) PlacementChanged.Raise();
}

void ScoreManager::Reset() {
    s_score = 0;
    s_sessionBest = 0;
    ScoreChanged.Clear();
    PlacementChanged.Clear();
}

}  // namespace QNGameplay
