/*
 * Keeps the race standings in one shared list. A score change or a new entry only sets a flag on
 * the instance, and the late update then sorts once, however many changes the frame brought, and
 * tells the listeners.
 */
#include "cars/Ranking.h"

#include "cars/RankedPlayer.h"

#include <algorithm>

namespace QNGameplay {

void Ranking::RegisterElement(RankedPlayer* entry) {
    if (!entry) return;
    if (std::find(s_ranking.begin(), s_ranking.end(), entry) == s_ranking.end()) s_ranking.push_back(entry);
    ScoreChanged();
}

// Taking an entry out keeps the others in order, so no sort is asked for.
void Ranking::DeregisterElement(RankedPlayer* entry) {
    s_ranking.erase(std::remove(s_ranking.begin(), s_ranking.end(), entry), s_ranking.end());
}

void Ranking::ScoreChanged() {
    if (Ranking* ranking = Instance()) ranking->m_scoreChanged = true;
}

// Negative puts x first: more points, then the local player, then the later name, so "Zoe" stands
// before "Alex".
int Ranking::Compare(const RankedPlayer& x, const RankedPlayer& y) {
    if (x.Points() != y.Points()) return x.Points() > y.Points() ? -1 : 1;
    if (&x == &y) return 0;
    if (x.IsLocalPlayer() != y.IsLocalPlayer()) return x.IsLocalPlayer() ? -1 : 1;
    // Byte order of the UTF-8 names: the same on every machine, whatever the locale.
    return y.Name().compare(x.Name());
}

void Ranking::Sort() {
    std::stable_sort(s_ranking.begin(), s_ranking.end(),
                     [](const RankedPlayer* x, const RankedPlayer* y) { return Compare(*x, *y) < 0; });
    RankingChanged.Raise();
}

void Ranking::OnLateUpdate() {
    if (!m_scoreChanged) return;
    Sort();
    m_scoreChanged = false;
}

}  // namespace QNGameplay
