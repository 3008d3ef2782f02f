#include "hazards/Jump.h"

#include "cars/Car.h"
#include "platform/log/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "track/TrackSplineCreator.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace QNGameplay {

namespace {
void CollectColliders(skid::GameObject& object, std::vector<skid::Collider*>& found) {
    for (skid::Collider* collider : object.GetComponents<skid::Collider>()) found.push_back(collider);
    for (skid::Transform* child : object.GetTransform().Children())
        CollectColliders(child->GetGameObject(), found);
}
bool IsGone(const skid::ObjectRef<Car>& car) {
    return !car || car->GetGameObject().IsDestroyRequested();
}
}  // namespace

void Jump::SetEnds(skid::Transform* start, skid::Transform* end) {
    m_start = start;
    m_end = end;
}

void Jump::FaceLanding(skid::Transform& transform) const {
    glm::vec3 across = m_end->GetPosition() - m_start->GetPosition();
    across.y = 0.0f;  // the ramp's own pitch is part of the template; cars fly level
    if (glm::length(across) > 0.0f) transform.LookAt(transform.GetPosition() + across);
}

void Jump::Configure(const TrackData::JumpData& record) {
    if (!m_start || !m_end) return;
    m_start->SetPosition(record.start);
    m_end->SetPosition(record.end);
    FaceLanding(*m_start);
    if (m_started) m_distance = glm::distance(record.start, record.end);
}

void Jump::OnStart() {
    m_started = true;
    if (!m_start || !m_end) return;
    m_end->GetGameObject().SetActive(false);
    m_distance = glm::distance(m_start->GetPosition(), m_end->GetPosition());
}

void Jump::OnUpdate() {
    if (m_start && m_end) FaceLanding(*m_start);
}

void Jump::OnTriggerEnter(skid::Collider& other) {
    TryLaunch(other);
}

size_t Jump::CarsInFlight() const {
    return static_cast<size_t>(std::count_if(m_inFlight.begin(), m_inFlight.end(),
                                             [](const skid::ObjectRef<Car>& car) { return !IsGone(car); }));
}

bool Jump::TryLaunch(skid::Collider& collider) {
    Car* car = collider.GetGameObject().GetComponentInParent<Car>();
    if (!car || car->IsJumping() || !m_start || !m_end || !m_started) return false;
    // A ramp without speed would keep its car in the air for ever (or fly it backwards).
    if (!(m_flight.speed > 0.0f)) return false;
    std::erase_if(m_inFlight, IsGone);
    m_inFlight.emplace_back(car);
    IgnoreWalls(*car, true);
    StartCoroutine(JumpSequence(car, Aside(car->GetTransform().GetPosition())));
    return true;
}

void Jump::IgnoreWalls(Car& car, bool ignore) {
    TrackSplineCreator* track = TrackSplineCreator::Find();
    if (!track) return;
    std::vector<skid::Collider*> colliders;
    CollectColliders(car.GetGameObject(), colliders);
    for (skid::Collider* collider : colliders) track->IgnoreWallCollision(*collider, ignore);
}

glm::vec3 Jump::Aside(const glm::vec3& position) const {
    glm::vec3 across = m_end->GetPosition() - m_start->GetPosition();
    across = glm::vec3(across.z, 0.0f, -across.x);
    if (!(glm::length(across) > 0.0f)) return glm::vec3(0.0f);
    across = glm::normalize(across);
    return across * glm::dot(position - m_start->GetPosition(), across);
}

glm::vec3 Jump::ArcPoint(float elapsedShare, const glm::vec3& aside) const {
    const float along = skid::Mathf::Clamp01(m_flight.speedAnim.Evaluate(elapsedShare));
    glm::vec3 point = skid::Mathf::Lerp(m_start->GetPosition(), m_end->GetPosition(), along) + aside;
    // A height above the world, not above the line between the ends.
    point.y = m_flight.heightAnim.Evaluate(elapsedShare) * m_flight.jumpHeight;
    return point;
}

skid::Coroutine Jump::JumpSequence(skid::ObjectRef<Car> car, glm::vec3 aside) {
    float elapsed = 0.0f;
    const float duration = Duration();
    skid::Transform& transform = car->GetTransform();
    transform.SetPosition(m_start->GetPosition() + aside);
    FaceLanding(transform);
    car->SetJumping(true);
    while (elapsed < duration) {
        co_await skid::NextFrame{};
        if (IsGone(car)) {
            // Blown up in the air: its parts leave the walls' ignore lists with it.
            if (car) IgnoreWalls(*car, false);
            co_return;
        }
        const float step = skid::Time::deltaTime();
        elapsed += step;
        const glm::vec3 from = car->GetTransform().GetPosition();
        const glm::vec3 to = ArcPoint(elapsed / duration, aside);
        car->GetTransform().SetPosition(to);
        // The arc moves the car, not physics; the body still carries the arc's speed, so that what
        // it meets in the air meets it at the speed it flies.
        if (skid::Rigidbody* body = car->GetRigidbody())
            body->SetVelocity(step > 0.0f ? (to - from) / step : glm::vec3(0.0f));
    }
    Land(*car, aside);
}

void Jump::Land(Car& car, const glm::vec3& aside) {
    car.GetTransform().SetPosition(m_end->GetPosition() + aside);
    car.SetJumping(false);
    IgnoreWalls(car, false);
    if (skid::Rigidbody* body = car.GetRigidbody()) {
        body->SetVelocity(car.GetTransform().Forward() * m_flight.speed);
        body->SetAngularVelocity(glm::vec3(0.0f));
    }
    std::erase_if(m_inFlight,
                  [&](const skid::ObjectRef<Car>& flying) { return IsGone(flying) || flying == &car; });
}

void Jump::OnDestroy() {
    // A ramp taken away mid-flight (the track rebuilt) must not leave a car in the air for good.
    for (const skid::ObjectRef<Car>& flying : m_inFlight) {
        Car* car = flying.Get();
        if (!car) continue;
        IgnoreWalls(*car, false);
        if (car->IsJumping()) car->SetJumping(false);
    }
    m_inFlight.clear();
}

}  // namespace QNGameplay
