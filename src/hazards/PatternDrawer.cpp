/*
 * Lays out a line for each POSITION movement when the component starts and keeps a reference to
 * it. The renderer comes from the template's copy if one is found there, otherwise from a plain
 * child object. The points are computed once, so a later change to a movement's ends does not move
 * its line.
 */
#include "hazards/PatternDrawer.h"

#include "hazards/PatternMovement.h"
#include "platform/render/LineRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace QNGameplay {

void PatternDrawer::OnStart() {
    for (PatternMovement* movement : GetGameObject().GetComponents<PatternMovement>()) {
        if (movement->PatternType() != PatternMovement::TYPE::POSITION) continue;
        skid::LineRenderer* line = nullptr;
        if (!m_lineTemplate.empty())
            if (skid::GameObject* copy = GetScene().Instantiate(m_lineTemplate, &GetTransform()))
                line = copy->GetComponentInChildren<skid::LineRenderer>(true);
        if (!line)
            line = GetScene()
                       .CreateGameObject(LINE_OBJECT_NAME, &GetTransform())
                       ->AddComponent<skid::LineRenderer>();
        if (m_lineMat) line->SetColor(*m_lineMat);
        line->SetWidthCurve(m_lineCurve);
        // The movement's values are local positions of what it moves: brought into the line's space.
        const skid::Transform* space = movement->MovementTransform().GetParent();
        // World space is the common step, since the line's own transform may differ from the moved
        // object's parent; without a parent, local already is world.
        auto toLine = [&](const glm::vec3& local) {
            const glm::vec3 world = space ? space->TransformPoint(local) : local;
            return line->GetTransform().InverseTransformPoint(world);
        };
        line->SetPositions({toLine(movement->Initial()), toLine(movement->End())});
        m_lines.emplace_back(line);
    }
}

}  // namespace QNGameplay
