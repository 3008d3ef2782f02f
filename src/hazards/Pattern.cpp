#include "hazards/Pattern.h"

#include "hazards/PatternMovement.h"
#include "platform/scene/GameObject.h"

#include <cmath>

namespace QNGameplay {

void Pattern::OnCreate() {
    CollectMovements();
}

void Pattern::OnStart() {
    // Movements added after this component are part of the pattern too.
    CollectMovements();
    if (m_playOnStart) PlayNext();
}

void Pattern::CollectMovements() {
    m_movements = GetGameObject().GetComponents<PatternMovement>();
    for (PatternMovement* movement : m_movements) movement->GiveControlToPattern();
}

void Pattern::StopPattern() {
    if (m_current >= 0 && m_current < static_cast<int>(m_movements.size()))
        m_movements[static_cast<size_t>(m_current)]->Stop(false);
}

void Pattern::Step() {
    const int count = static_cast<int>(m_movements.size());
    m_current += m_backWards ? -1 : 1;
    if (m_backWards && m_current < 0) {
        m_current = 0;
        m_backWards = false;
    } else if (!m_backWards && m_current >= count) {
        if (m_pingpong) {
            m_backWards = true;
            m_current = count - 1;
        } else {
            m_current = 0;
        }
    }
}

float Pattern::CycleLength() const {
    float sum = 0.0f;
    for (const PatternMovement* movement : m_movements) sum += movement->Duration();
    return m_pingpong ? 2.0f * sum : sum;
}

void Pattern::PlayNext() {
    if (m_movements.empty()) return;
    Step();
    PlayCurrent();
}

void Pattern::PlayCurrent() {
    if (m_movements.empty()) return;
    if (!std::isfinite(m_timeOffset)) m_timeOffset = 0.0f;
    // Whole cycles of the sequence change nothing: taken off first, so a long offset costs no more
    // than one cycle of skipping. The sequence steps on in a loop, never by recursion.
    const float cycle = CycleLength();
    if (cycle > 0.0f && std::fabs(m_timeOffset) >= cycle) m_timeOffset = std::fmod(m_timeOffset, cycle);
    for (;;) {
        PatternMovement* movement = m_movements[static_cast<size_t>(m_current)];
        const float duration = movement->Duration();
        const float offset = m_timeOffset;
        if (offset < 0.0f) {
            m_timeOffset = offset + duration;
            m_current -= m_backWards ? -1 : 1;
            Step();
        } else if (offset >= duration) {
            m_timeOffset = offset - duration;
            Step();
        } else {
            auto next = [this](float overshoot) {
                m_timeOffset = overshoot;
                PlayNext();
                // The overshoot is this frame's time: the next movement must not count it twice.
                if (m_current >= 0 && m_current < static_cast<int>(m_movements.size()))
                    m_movements[static_cast<size_t>(m_current)]->HoldThisFrame();
            };
            if (m_backWards)
                movement->PlayBackwards(next, offset, m_speedMultiplier);
            else
                movement->Play(next, offset, m_speedMultiplier);
            return;
        }
    }
}

}  // namespace QNGameplay
