#pragma once

namespace skid {
class Spline;
}  // namespace skid

namespace QNGameplay {

class Car;

// What the cars and the hazards ask of the race they are in, and what a car tells it. The race
// controller answers it (SceneInterface<IRaceControl>).
class IRaceControl {
public:
    virtual ~IRaceControl() = default;

    // The player's car; none before the race scene sets it.
    virtual Car* GetCar() const = 0;
    // The race spline the cars measure their progress along; none before the scene sets it.
    virtual skid::Spline* GetTrackSpline() const = 0;
    // Whether `car` has left the track for good.
    virtual bool CarHasFallenOff(const Car& car) const = 0;
    // A car has crossed the finish line: the race records it (the player's finish ends the race)
    // and answers the car's finishing index, 0 for the first car over the line.
    virtual int CarFinished(bool isPlayer) = 0;
    // After the player's car fell: the race starts again from the start line.
    virtual void RestartRaceAfterFall() = 0;
};

}  // namespace QNGameplay
