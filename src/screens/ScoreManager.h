#pragma once

#include "platform/events/Event.h"

#include <cstdint>

namespace QNGameplay {

// The player's score in the current game, the best score kept in save data and the best of this
// session. Nothing in a race scores yet, so the score stays 0 until a mode sets it.
class ScoreManager {
public:
    static constexpr const char* BEST_SCORE_KEY = "score_manager_best_score";  // bucket "BUCKET_GAMEPLAY"

    static inline skid::Event<int32_t> ScoreChanged;
    // The records (best, session best) changed.
    static inline skid::Event<> PlacementChanged;

    static int32_t GetScore() { return s_score; }
    static int32_t GetBestScore();
    static int32_t GetSessionBestScore() { return s_sessionBest; }

    // Saturates rather than overflowing; a negative score is taken as 0.
    static void AddScore(int32_t points);
    static void SetScore(int32_t score);
    // Raises the best and the session best to the score where it beats them, saving the best.
    static void UpdateRecords();

    // A new session: score and session best 0, events cleared.
    static void Reset();

private:
    static inline int32_t s_score = 0;
    static inline int32_t s_sessionBest = 0;
};

}  // namespace QNGameplay
