#pragma once

#include "platform/events/Event.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <vector>

namespace QNGameplay {

class RankingCell;

// The live standings on the gameplay screen: the leading cars in fixed rows, and an extra row for
// the player when they are further back.
class RealTimeRankingWidget final : public skid::Component {
public:
    void SetElements(std::vector<RankingCell*> rows, RankingCell* extraElement);

    void OnCreate() override;
    void OnDestroy() override;

    // Fills the rows from the standings as they stand.
    void Refresh();

private:
    std::vector<skid::ObjectRef<RankingCell>> m_elements;
    skid::ObjectRef<RankingCell> m_extraElement;
    skid::Connection m_onRankingChanged;
};

}  // namespace QNGameplay
