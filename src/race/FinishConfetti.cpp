/*
 * Watches the car's state each frame and fires the emitter once, on the change to finished. Losing
 * the car or leaving that state rearms it.
 */
#include "race/FinishConfetti.h"

#include "cars/Car.h"
#include "gameplay/RaceHelpers.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "race/GameController.h"

namespace QNGameplay {

void FinishConfetti::OnUpdate() {
    const GameController* controller = GameController::Find();
    const Car* car = controller ? controller->GetCar() : nullptr;
    const bool finished = car && car->State() == Car::CarState::FINISHED;
    const bool justFinished = finished && !m_carFinished;
    // Stored before the early returns, so a lost finish is used up as well.
    m_carFinished = finished;
    if (!justFinished) return;
    // The finishing index counts from 0; a lost race gets no celebration.
    const int position = car->GetFinishingPosition() + 1;
    if (position < 1 || RaceHelpers::GetFinishedState(position) == RaceHelpers::FinishedState::LOST) return;
    glm::vec3 ahead{0.0f};
    // At 40 m/s and a lead of 0.5, the burst stands 20 m ahead.
    if (const skid::Rigidbody* body = car->GetRigidbody()) ahead = body->GetVelocity() * m_lead;
    GetTransform().SetPosition(car->GetTransform().GetPosition() + ahead + m_offset);
    if (auto* emitter = GetComponent<skid::ParticleEmitter>()) {
        emitter->Play();
        ++m_burstsShown;
    }
}

}  // namespace QNGameplay
