#include "cars/CarFall.h"

#include "cars/Car.h"
#include "cars/IRaceControl.h"
#include "core/Tessam.h"
#include "gameplay/GameSounds.h"
#include "gameplay/SceneInterface.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace QNGameplay {

bool CarFall::IsPlayer() const {
    const Car* car = GetComponent<Car>();
    return car && car->IsPlayer();
}

void CarFall::StartFallSequence(bool finished) {
    StartCoroutine(IsPlayer() ? PlayerFallSequence(finished) : OpponentFallSequence());
}

void CarFall::ExplodeCar(bool destroyCar) {
    // An opponent whose crash and fall both end blows up once.
    if (GetGameObject().IsDestroyRequested()) return;
    if (IsPlayer()) QNCore::Tessam::TriggerHaptics(QNCore::HapticType::HEAVY);
    GameSounds::Play(GameSounds::EXPLOSION);
    skid::Transform& transform = GetTransform();
    if (!m_explosionTemplate.empty())
        if (skid::GameObject* effect = GetScene().Instantiate(m_explosionTemplate, transform.GetParent()))
            effect->GetTransform().SetPositionAndRotation(transform.GetPosition(), transform.GetRotation());
    if (destroyCar) GetScene().Destroy(&GetGameObject());
}

skid::Coroutine CarFall::PlayerFallSequence(bool finished) {
    co_await skid::WaitSeconds{FALL_SEQUENCE_STEP};
    ExplodeCar(false);
    if (finished) {
        // The race is over and its results wait for Collect, whose reset brings the car back: a
        // restart would put the next race over the unpaid results. The wreck stays where it blew up.
        if (auto* body = GetComponent<skid::Rigidbody>()) {
            body->SetVelocity(glm::vec3(0.0f));
            body->SetAngularVelocity(glm::vec3(0.0f));
            body->SetConstraints(skid::FREEZE_ALL);
        }
        co_return;
    }
    co_await skid::WaitSeconds{FALL_SEQUENCE_STEP};
    if (IRaceControl* race = SceneInterface<IRaceControl>::Find()) race->RestartRaceAfterFall();
}

skid::Coroutine CarFall::OpponentFallSequence() {
    co_await skid::WaitSeconds{FALL_SEQUENCE_STEP};
    ExplodeCar(true);
}

}  // namespace QNGameplay
