#include "cars/AICarController.h"

#include "cars/Car.h"
#include "cars/CarFall.h"
#include "cars/CarVisuals.h"
#include "cars/CollisionDetector.h"
#include "cars/IObstacleAvoidance.h"
#include "core/Tessam.h"
#include "gameplay/CollisionLayers.h"
#include "gameplay/GameSounds.h"
#include "gameplay/SceneInterface.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace QNGameplay {

namespace {
// The body that moves the other side of a contact: a kinematic part counts as its parent's body.
skid::Rigidbody* RammingBody(const skid::Collision& collision) {
    skid::Rigidbody* body = collision.rigidbody;
    if (body && body->IsKinematic()) {
        skid::Transform* parent = body->GetTransform().GetParent();
        body = parent ? parent->GetGameObject().GetComponentInParent<skid::Rigidbody>() : nullptr;
    }
    return body;
}
}  // namespace

float AICarController::StepOffset(float current, float wanted, float deltaTime) {
    return skid::Mathf::MoveTowards(current, wanted, LANE_CHANGE_RATE * deltaTime);
}

float AICarController::HeadingTowards(const glm::vec3& from, const glm::vec3& to) {
    const glm::vec3 delta = to - from;
    return std::atan2(delta.z, -delta.x) * skid::Mathf::RAD2DEG - 90.0f;
}

bool AICarController::IsHardHit(float rammerSpeed, float relativeSpeed) {
    return rammerSpeed * rammerSpeed > CRASH_RAMMER_SPEED * CRASH_RAMMER_SPEED &&
           relativeSpeed > CRASH_RELATIVE_SPEED;
}

void AICarController::SetRoadOffset(float offset) {
    m_trackSidewaysOffset = offset;
    m_currentXOffset = offset;
}

void AICarController::SetTopSpeed(float speed) {
    if (Car* car = m_car.Get()) car->SetTopSpeed(speed);
}

void AICarController::AdjustTopSpeed(float multiplier) {
    m_topSpeedMultipier = multiplier;
    if (Car* car = m_car.Get()) car->AdjustTopSpeed(multiplier);
}

void AICarController::SetCarVisual(const std::string& templateName) {
    if (Car* car = m_car.Get())
        if (CarVisuals* visuals = car->GetVisuals()) visuals->SetCarVisual(templateName);
}

void AICarController::OnCreate() {
    m_rigidBody = GetComponent<skid::Rigidbody>();
    m_car = GetComponent<Car>();
    InstallCollisionDetectors(GetGameObject());
}

void AICarController::OnStart() {
    // The car may have been added after the controller.
    if (!m_car) m_car = GetComponent<Car>();
    if (!m_rigidBody) m_rigidBody = GetComponent<skid::Rigidbody>();
}

void AICarController::InstallCollisionDetectors(skid::GameObject& object) {
    for (CollisionDetector* detector : object.GetComponents<CollisionDetector>()) {
        detector->Init([this](const skid::Collision& collision) { HandleContact(collision); });
        m_hasDetectors = true;
    }
    for (skid::Transform* child : object.GetTransform().Children())
        InstallCollisionDetectors(child->GetGameObject());
}

void AICarController::OnUpdate() {
    FollowSpline();
}

void AICarController::FollowSpline() {
    const skid::Spline* spline = m_trackSpline.Get();
    Car* car = m_car.Get();
    if (!spline || !car || !spline->IsInitialized() || spline->ControlPointCount() < 2) return;
    skid::Transform& transform = GetTransform();
    const glm::vec3 position = transform.GetPosition();
    const float tf = car->NearestTfOn(*spline, spline->GetTransform().InverseTransformPoint(position));
    const float distance = spline->TfToDistance(tf);

    if (IObstacleAvoidance* found = SceneInterface<IObstacleAvoidance>::Find()) {
        IObstacleAvoidance& obstacles = *found;
        float wanted = obstacles.AIAvoidObstacles(distance, m_trackSidewaysOffset);
        // A deliberate second query, beyond the one rule of asking from the lane offset: while its
        // lane is blocked the car looks for the clear offset nearest to where it is steering now,
        // not to its lane. Asked only from the lane, the best detour flips sides as obstacles come
        // into the window, and swinging back across the road runs the car into the very obstacle
        // it stepped round. With the lane clear the first answer stands, so a car on an empty road
        // behaves exactly as the one rule says.
        if (wanted != m_trackSidewaysOffset) wanted = obstacles.AIAvoidObstacles(distance, m_currentXOffset);
        m_currentXOffset = StepOffset(m_currentXOffset, wanted, skid::Time::deltaTime());
    }

    if (distance > spline->GetLength() - END_OF_SPLINE_MARGIN) {
        if (car->IsOpponent())
            car->SetDormant();
        else
            GetScene().Destroy(&GetGameObject());
        return;
    }

    // The lane is measured along the spline's right vector, as the obstacles' offsets are.
    const float targetTf = spline->DistanceToTf(distance + m_topSpeedMultipier * LOOK_AHEAD);
    const glm::vec3 right = spline->GetOrientation(targetTf) * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 target =
        spline->GetTransform().TransformPoint(spline->GetPoint(targetTf) + right * m_currentXOffset);

    if (m_aiState == AIState::CRASHING || car->State() == Car::CarState::FALLING) return;
    transform.SetEulerAngles({0.0f, HeadingTowards(position, target), 0.0f});
}

void AICarController::OnCollisionEnter(const skid::Collision& collision) {
    if (!m_hasDetectors) HandleContact(collision);
}

void AICarController::HandleContact(const skid::Collision& collision) {
    const Car* car = m_car.Get();
    if (!collision.gameObject || !car) return;
    if (collision.layer == CollisionLayers::CAR_COLLIDER && car->State() != Car::CarState::FINISHED) {
        // A part without a body of its own (a wall, a static prop) cannot ram.
        if (const skid::Rigidbody* rammer = RammingBody(collision);
            rammer &&
            IsHardHit(glm::length(rammer->GetVelocity()), glm::length(collision.relativeVelocity))) {
            GameSounds::Play(CAR_TO_CAR_SFX);
            Crash();
        }
    }
    if (m_aiState == AIState::CRASHING && collision.layer == CollisionLayers::ENEMY) {
        if (auto* other = collision.gameObject->GetComponentInParent<AICarController>()) other->Crash();
        if (Car* self = m_car.Get())
            if (CarFall* fall = self->GetFall()) fall->ExplodeCar(true);
    }
}

void AICarController::Crash() {
    if (m_aiState == AIState::CRASHING) return;
    m_aiState = AIState::CRASHING;
    if (skid::Rigidbody* body = m_rigidBody.Get()) {
        body->SetConstraints(skid::FREEZE_NONE);
        body->AddRelativeForce({0.0f, CRASH_UP_IMPULSE, 0.0f}, skid::ForceMode::IMPULSE);
        body->AddTorque({CRASH_TORQUE_IMPULSE, 0.0f, CRASH_TORQUE_IMPULSE}, skid::ForceMode::IMPULSE);
    }
    StartCoroutine(CrashSequence());
}

skid::Coroutine AICarController::CrashSequence() {
    co_await skid::WaitSeconds{GetEngine().GetRandom().Range(CRASH_MIN_WAIT, CRASH_MAX_WAIT)};
    if (Car* car = m_car.Get())
        if (CarFall* fall = car->GetFall()) fall->ExplodeCar(true);
}

}  // namespace QNGameplay
