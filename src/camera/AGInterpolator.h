#pragma once

namespace QNGameplay {

// Moves one value to a target with full acceleration, then full deceleration, so it arrives at
// rest. A new MoveTo re-plans from the current position and velocity.
class AGInterpolator {
public:
    void Init(float position);
    // `acceleration` is a magnitude (units per second squared).
    void MoveTo(float destination, float acceleration);
    // Advances by deltaTime in `iterations` equal sub-steps and returns the position; the position
    // is not snapped to the destination when the move ends.
    float Update(float deltaTime, int iterations);
    float Value() const { return m_position; }
    float Velocity() const { return m_velocity; }
    bool IsMoving() const { return m_moving; }
    float ReverseAccelerationTime() const { return m_reverseAccelerationTime; }
    float TotalMoveTime() const { return m_totalMoveTime; }

private:
    float m_position = 0.0f;
    float m_velocity = 0.0f;
    float m_currentAcceleration = 0.0f;
    float m_time = 0.0f;
    float m_reverseAccelerationTime = 0.0f;
    float m_totalMoveTime = 0.0f;
    float m_originalPosition = 0.0f;
    float m_destination = 0.0f;
    bool m_reversed = false;
    bool m_moving = false;
};

}  // namespace QNGameplay
