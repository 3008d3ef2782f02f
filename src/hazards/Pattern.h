#pragma once

#include "platform/scene/Component.h"

#include <vector>

namespace QNGameplay {

class PatternMovement;

// Plays the PatternMovements of its object one after another, without end, carrying the time each
// ran past its end into the next; with ping-pong the list runs forwards, then backwards.
class Pattern final : public skid::Component {
public:
    // Editor values.
    float m_speedMultiplier = 1.0f;
    float m_timeOffset = 0.0f;  // seconds into the sequence; then the leftover between movements
    bool m_pingpong = false;
    bool m_playOnStart = true;

    void OnCreate() override;
    void OnStart() override;

    void PlayPattern() { PlayNext(); }
    void StopPattern();

    int Current() const { return m_current; }
    bool IsBackwards() const { return m_backWards; }
    const std::vector<PatternMovement*>& Movements() const { return m_movements; }

private:
    void CollectMovements();
    void PlayNext();
    // Steps on from m_current until a movement takes what is left of the offset, then plays it.
    void PlayCurrent();
    void Step();
    float CycleLength() const;

    std::vector<PatternMovement*> m_movements;
    int m_current = -1;
    bool m_backWards = false;
};

}  // namespace QNGameplay
