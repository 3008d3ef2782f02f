#include "race/FinishConfetti.h"

#include "cars/Car.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/scene/GameObject.h"
#include "race/GameController.h"
#include "race/RaceHelpers.h"

namespace QNGameplay {

void FinishConfetti::OnUpdate() {
    const Car* car = GameController::HasInstance() ? GameController::Instance()->GetCar() : nullptr;
    const bool finished = car && car->State() == Car::CarState::FINISHED;
    const bool justFinished = finished && !m_carFinished;
    m_carFinished = finished;
    if (!justFinished) return;
    // The finishing index counts from 0; a lost race gets no celebration.
    const int position = car->GetFinishingPosition() + 1;
    if (position < 1 || RaceHelpers::GetFinishedState(position) == RaceHelpers::FinishedState::LOST) return;
    GetTransform().SetPosition(car->GetTransform().GetPosition() + m_offset);
    if (auto* emitter = GetComponent<skid::ParticleEmitter>()) {
        emitter->Play();
        ++m_burstsShown;
    }
}

}  // namespace QNGameplay
