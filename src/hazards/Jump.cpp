#include "hazards/Jump.h"

#include "platform/scene/Transform.h"

#include <glm/geometric.hpp>

namespace QNGameplay {

void Jump::SetEnds(skid::Transform* start, skid::Transform* end) {
    m_start = start;
    m_end = end;
}

void Jump::Configure(const TrackData::JumpData& record) {
    if (!m_start || !m_end) return;
    m_start->SetPosition(record.start);
    m_end->SetPosition(record.end);
    glm::vec3 across = record.end - record.start;
    across.y = 0.0f;  // the ramp's own pitch is part of the template
    if (glm::length(across) > 0.0f) m_start->LookAt(m_start->GetPosition() + across);
}

}  // namespace QNGameplay
