#pragma once

#include "cars/Car.h"
#include "cars/IJumpSpan.h"
#include "platform/math/AnimationCurve.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "track/TrackData.h"

#include <vector>

namespace skid {
class Collider;
class Transform;
}  // namespace skid

namespace QNGameplay {

// A jump ramp: a take-off point carrying the ramp and a landing point. A car that drives into its
// trigger (a JumpStart) is flown along a scripted arc from the one to the other, the walls out of
// its way, and handed back to physics on landing at the jump's speed. Several cars may be in the
// air at once: each keeps the distance it had beside the jump's centre line when it took off, so
// two cars that reach the ramp side by side do not fly through each other.
class Jump : public skid::Component, public IJumpSpan {
public:
    // The designer's flight: progress between the ends and height (metres, before the height
    // factor) against the elapsed share of the flight.
    struct Flight {
        float speed = 0.0f;       // metres per second along the arc; the landing speed too
        float jumpHeight = 1.0f;  // scales the height curve
        skid::AnimationCurve speedAnim = skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 1.0f}});
        skid::AnimationCurve heightAnim = skid::AnimationCurve::Constant(0.0f);
    };

    // The two ends; set by the template.
    void SetEnds(skid::Transform* start, skid::Transform* end);
    skid::Transform* GetStart() const override { return m_start; }
    skid::Transform* GetEnd() const override { return m_end; }
    void SetFlight(Flight flight) { m_flight = std::move(flight); }
    const Flight& GetFlight() const { return m_flight; }

    // Puts the take-off and landing points at the record's ends, the ramp facing the landing.
    void Configure(const TrackData::JumpData& record);

    // Metres from take-off to landing, measured when the jump starts.
    float GetDistance() const { return m_distance; }
    // Seconds in the air.
    float Duration() const { return m_distance / m_flight.speed; }
    // Flies the car that `collider` belongs to, unless it has no car, is already in the air, or
    // the jump has no speed to fly it with. True when a flight started.
    bool TryLaunch(skid::Collider& collider);
    // The cars in the air now.
    size_t CarsInFlight() const;

    void OnStart() override;
    void OnUpdate() override;
    void OnTriggerEnter(skid::Collider& other) override;
    void OnDestroy() override;

private:
    skid::Coroutine JumpSequence(skid::ObjectRef<Car> car, glm::vec3 aside);
    void FaceLanding(skid::Transform& transform) const;
    glm::vec3 ArcPoint(float elapsedShare, const glm::vec3& aside) const;
    // How far the car is beside the line from take-off to landing, level, as a world offset.
    glm::vec3 Aside(const glm::vec3& position) const;
    void Land(Car& car, const glm::vec3& aside);
    static void IgnoreWalls(Car& car, bool ignore);

    skid::Transform* m_start = nullptr;
    skid::Transform* m_end = nullptr;
    Flight m_flight;
    float m_distance = 0.0f;
    bool m_started = false;
    std::vector<skid::ObjectRef<Car>> m_inFlight;
};

}  // namespace QNGameplay
