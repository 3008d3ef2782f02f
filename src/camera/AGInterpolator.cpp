/*
 * Plans a move as two phases, one at the chosen acceleration and one at its opposite, and then
 * plays it back in small steps. MoveTo works out the signed acceleration and the two switch times
 * from the current position and velocity; Update integrates until those times pass, flipping the
 * sign once and then stopping.
 */
#include "camera/AGInterpolator.h"

#include <algorithm>
#include <cmath>

namespace QNGameplay {

void AGInterpolator::Init(float position) {
    m_position = position;
    m_velocity = 0.0f;
    m_moving = false;
}

void AGInterpolator::MoveTo(float destination, float acceleration) {
    m_destination = destination;
    m_time = 0.0f;
    m_reversed = false;
    m_moving = true;
    m_originalPosition = m_position;
    const float v = m_velocity;
    // Already there and at rest: a first sub-step would otherwise push it off the target.
    if (v == 0.0f && destination == m_position) {
        m_moving = false;
        return;
    }
    // No acceleration can reach anything: stay where it is.
    if (!(std::fabs(acceleration) > 0.0f)) {
        m_currentAcceleration = 0.0f;
        m_reverseAccelerationTime = m_totalMoveTime = 0.0f;
        return;
    }
    const float stoppingTime = std::fabs(v / acceleration);
    const float stoppingDistance = stoppingTime * v * 0.5f;
    // Braking now would end at m_position + stoppingDistance; a target short of that point needs
    // negative acceleration. At speed 5 and acceleration 50 that distance is 0.25, so a target
    // 0.05 ahead gives -50.
    const float a = destination - m_position < stoppingDistance ? -acceleration : acceleration;
    m_currentAcceleration = a;
    const float remaining = destination - m_position - stoppingDistance;
    if (v * a >= 0.0f) {
        // Speeding up for d, slowing for d and then shedding v covers a*d*d + 2*v*d beyond the
        // stopping distance; d is the positive root.
        const float root = std::sqrt(std::max(0.0f, v * v + remaining * a));
        float d = (root - v) / a;
        if (!(d > 0.0f)) d = (-v - root) / a;
        m_reverseAccelerationTime = d;
        m_totalMoveTime = stoppingTime + 2.0f * d;
    } else {
        // Brakes to rest first, then covers `remaining` from standstill in two equal halves of g
        // seconds, so a*g*g = remaining.
        const float root = std::sqrt(std::max(0.0f, remaining * a));
        float g = root / a;
        if (!(g > 0.0f)) g = -root / a;
        m_reverseAccelerationTime = stoppingTime + g;
        m_totalMoveTime = stoppingTime + 2.0f * g;
    }
}

float AGInterpolator::Update(float deltaTime, int iterations) {
    if (iterations <= 0) return m_position;
    const float h = deltaTime / static_cast<float>(iterations);
    for (int i = 0; i < iterations && m_moving; ++i) {
        m_position += h * m_velocity;
        m_velocity += h * m_currentAcceleration;
        m_time += h;
        if (!m_reversed && m_time > m_reverseAccelerationTime) {
            m_currentAcceleration = -m_currentAcceleration;
            m_reversed = true;
        } else if (m_time > m_totalMoveTime) {
            // Clears the speed left over by stepping, so the next MoveTo plans from rest.
            m_velocity = 0.0f;
            m_moving = false;
        }
    }
    return m_position;
}

}  // namespace QNGameplay
