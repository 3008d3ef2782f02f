#pragma once

#include "platform/engine/StaticResets.h"
#include "platform/events/Event.h"
#include "platform/scene/MonoSingleton.h"

#include <vector>

namespace QNGameplay {

class RankedPlayer;

// The race standings: every registered car's entry, in ranked order after each sort. A sort runs at
// most once a frame, after the frame's updates, and only when something asked for one; a reader
// that asks and reads in the same frame sees the previous sort's order.
class Ranking final : public skid::MonoSingleton<Ranking> {
public:
    // Raised after each sort.
    static inline skid::Event<> RankingChanged;

    // Adds the entry if it is not listed yet and asks for a sort.
    static void RegisterElement(RankedPlayer* entry);
    static void DeregisterElement(RankedPlayer* entry);
    // Asks for a sort at the end of this frame.
    static void ScoreChanged();
    static const std::vector<RankedPlayer*>& RankedPlayers() { return s_ranking; }

    // Negative puts x first: more points first; with equal points the local player, then the names
    // in reverse order. An entry compares equal with itself.
    static int Compare(const RankedPlayer& x, const RankedPlayer& y);
    // Sorts now and raises RankingChanged.
    static void Sort();

    bool IsSortPending() const { return m_scoreChanged; }
    void OnLateUpdate() override;

private:
    static inline std::vector<RankedPlayer*> s_ranking;
    static void ResetStatics() {
        s_ranking.clear();
        RankingChanged.Clear();
    }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("Ranking", &ResetStatics);
    bool m_scoreChanged = false;
};

}  // namespace QNGameplay
