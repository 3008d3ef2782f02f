/*
 * Redraws the fixed rows and the extra row at creation and on each ranking change until the widget
 * is destroyed. Row i shows the car at position i, and rows beyond the number of cars are hidden.
 */
#include "screens/RealTimeRankingWidget.h"

#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "platform/scene/GameObject.h"
#include "screens/RankingCell.h"

namespace QNGameplay {

void RealTimeRankingWidget::SetElements(std::vector<RankingCell*> rows, RankingCell* extraElement) {
    m_elements.assign(rows.begin(), rows.end());
    m_extraElement = extraElement;
}

void RealTimeRankingWidget::OnCreate() {
    m_onRankingChanged = Ranking::RankingChanged.Subscribe([this] { Refresh(); });
    Refresh();
}

void RealTimeRankingWidget::OnDestroy() {
    m_onRankingChanged = {};
}

void RealTimeRankingWidget::Refresh() {
    const auto& ranked = Ranking::RankedPlayers();
    bool playerShown = false;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        RankingCell* row = m_elements[i].Get();
        if (!row) continue;
        const bool shown = i < ranked.size();
        row->GetGameObject().SetActive(shown);
        if (!shown) continue;
        row->Init(*ranked[i], static_cast<int>(i));
        playerShown = playerShown || ranked[i]->IsLocalPlayer();
    }
    RankingCell* extra = m_extraElement.Get();
    if (!extra) return;
    extra->GetGameObject().SetActive(!playerShown);
    if (playerShown) return;
    // The search starts after the fixed rows, since the player was not in them. With 3 rows and
    // the player at index 5, the extra row is filled with position 5 and reads 6.
    for (size_t i = m_elements.size(); i < ranked.size(); ++i)
        if (ranked[i]->IsLocalPlayer()) extra->Init(*ranked[i], static_cast<int>(i));
}

}  // namespace QNGameplay
