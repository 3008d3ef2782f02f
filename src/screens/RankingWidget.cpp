/*
 * Builds the table once, at start, from the standings at that moment; later changes in the ranking
 * do not reach its rows.
 */
#include "screens/RankingWidget.h"

#include "cars/Ranking.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "screens/RankingCell.h"

namespace QNGameplay {

void RankingWidget::SetLayout(skid::Transform* layout) {
    m_layout = layout ? &layout->GetGameObject() : nullptr;
}

void RankingWidget::OnStart() {
    skid::GameObject* layout = m_layout.Get();
    // Without a layout the rows go under the widget itself.
    skid::Transform* parent = layout ? &layout->GetTransform() : &GetTransform();
    const auto& ranked = Ranking::RankedPlayers();
    for (size_t i = 0; i < ranked.size(); ++i) {
        skid::GameObject* row = GetScene().Instantiate(m_cellModel, parent);
        // A template that cannot be made, or has no RankingCell, leaves its place unfilled.
        if (RankingCell* cell = row ? row->GetComponent<RankingCell>() : nullptr)
            cell->Init(*ranked[i], static_cast<int>(i));
    }
}

}  // namespace QNGameplay
