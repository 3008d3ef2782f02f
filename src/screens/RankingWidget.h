#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"

#include <string>

namespace skid {
class Transform;
}

namespace QNGameplay {

// A full ranking table: one row per car in the standings, made from a row template when it starts.
class RankingWidget final : public skid::Component {
public:
    // The row template (its root carries a RankingCell) and the parent the rows go under.
    void SetCellModel(std::string cellTemplate) { m_cellModel = std::move(cellTemplate); }
    void SetLayout(skid::Transform* layout);

    void OnStart() override;

private:
    std::string m_cellModel;
    skid::ObjectRef<skid::GameObject> m_layout;
};

}  // namespace QNGameplay
