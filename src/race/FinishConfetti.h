#pragma once

#include "platform/scene/Component.h"

#include <glm/glm.hpp>

namespace QNGameplay {

// The finish moment: when the player's car crosses the line in a place that passes the level, the
// particle emitter on this object bursts over the car, before the results come up.
class FinishConfetti final : public skid::Component {
public:
    // Where the burst stands, from the car's position (world metres).
    void SetOffset(const glm::vec3& offset) { m_offset = offset; }
    // Seconds of the car's travel ahead of it that the burst stands: the car drives on after the
    // line, and a burst where it crossed would be left behind the camera at once.
    void SetLead(float seconds) { m_lead = seconds; }
    int BurstsShown() const { return m_burstsShown; }

    void OnUpdate() override;

private:
    glm::vec3 m_offset{0.0f};
    float m_lead = 0.0f;
    bool m_carFinished = false;
    int m_burstsShown = 0;
};

}  // namespace QNGameplay
