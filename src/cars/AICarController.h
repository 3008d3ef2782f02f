#pragma once

#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/spline/Spline.h"

#include <cstdint>
#include <string>

namespace skid {
class Rigidbody;
}  // namespace skid

namespace QNGameplay {

class Car;

// Drives an opponent's car: it follows the race spline in its own lane, steps aside for the
// obstacles the obstacle manager reports, points the car at a spot a little ahead, and crashes
// the car when it is rammed hard. A car whose object carries one is not the player's.
//
// The car drives itself forward (Car); this only sets its heading, once a frame, directly.
class AICarController final : public skid::Component {
public:
    enum class AIState : int32_t { DRIVING = 0, CRASHING = 1 };

    // metres per second across the track at which the steered-for offset follows the lane wanted
    static constexpr float LANE_CHANGE_RATE = 20.0f;
    // metres ahead along the spline the car aims at, times the top-speed multiplier
    static constexpr float LOOK_AHEAD = 10.0f;
    // metres before the spline's end at which an opponent stops for good
    static constexpr float END_OF_SPLINE_MARGIN = 2.0f;
    // A ram crashes the car when the rammer moves faster than this (metres per second)...
    static constexpr float CRASH_RAMMER_SPEED = 10.0f;
    // ...and the two meet faster than this.
    static constexpr float CRASH_RELATIVE_SPEED = 5.0f;
    static constexpr float CRASH_UP_IMPULSE = 50.0f;                     // newton seconds, the car's own up
    static constexpr float CRASH_TORQUE_IMPULSE = 50.0f;                 // about x and z
    static constexpr float CRASH_MIN_WAIT = 0.3f;                        // seconds before it blows up
    static constexpr float CRASH_MAX_WAIT = 2.0f;                        // seconds
    static constexpr const char* CAR_TO_CAR_SFX = "Car2CarCollisions0";  // the first of the list

    void SetSplineToFollow(skid::Spline* spline) { m_trackSpline = spline; }
    skid::Spline* GetSplineToFollow() const { return m_trackSpline.Get(); }
    // The lane: both the lane wanted and the offset steered for now.
    void SetRoadOffset(float offset);
    void SetTopSpeed(float speed);
    void AdjustTopSpeed(float multiplier);
    void SetCarVisual(const std::string& templateName);

    // Starts the crash: thrown up and spun, then blown up a moment later. Once only.
    void Crash();

    AIState GetState() const { return m_aiState; }
    float GetTrackSidewaysOffset() const { return m_trackSidewaysOffset; }
    float GetCurrentXOffset() const { return m_currentXOffset; }
    float GetTopSpeedMultiplier() const { return m_topSpeedMultipier; }
    Car* GetCar() const { return m_car.Get(); }

    // The offset after one frame of `deltaTime` seconds steering from `current` towards `wanted`.
    static float StepOffset(float current, float wanted, float deltaTime);
    // The heading (degrees about +y, 0 along +z) that points from `from` to `to`.
    static float HeadingTowards(const glm::vec3& from, const glm::vec3& to);
    // Whether a contact crashes this car, by the rammer's speed and the speed they meet at.
    static bool IsHardHit(float rammerSpeed, float relativeSpeed);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnCollisionEnter(const skid::Collision& collision) override;

private:
    void InstallCollisionDetectors(skid::GameObject& object);
    void FollowSpline();
    void HandleContact(const skid::Collision& collision);
    skid::Coroutine CrashSequence();

    skid::ObjectRef<skid::Spline> m_trackSpline;
    skid::ObjectRef<skid::Rigidbody> m_rigidBody;
    skid::ObjectRef<Car> m_car;
    float m_trackSidewaysOffset = 0.0f;
    float m_currentXOffset = 0.0f;
    float m_topSpeedMultipier = 1.0f;
    AIState m_aiState = AIState::DRIVING;
    bool m_hasDetectors = false;  // contacts then come through them, not through the car's own hook
};

}  // namespace QNGameplay
