#pragma once

namespace QNGameplay {

// Where a computer-driven car should steer to pass the obstacles ahead of it. The race's obstacle
// register answers it (SceneInterface<IObstacleAvoidance>).
class IObstacleAvoidance {
public:
    virtual ~IObstacleAvoidance() = default;

    // The sideways offset (metres from the centre line, positive to the right) a car at `distance`
    // metres along the race spline, steering for `currentCarXOffset`, should steer for to stay
    // clear of the obstacles near it.
    virtual float AIAvoidObstacles(float distance, float currentCarXOffset) = 0;
};

}  // namespace QNGameplay
