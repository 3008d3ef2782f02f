#include "cars/BoostTrail.h"

#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "platform/particles/ParticleEmitter.h"
#include "platform/scene/GameObject.h"

namespace QNGameplay {

void BoostTrail::OnCreate() {
    m_onPlayerFlicked = GameplayEvents::PlayerFlicked.Subscribe([this] { OnFlicked(); });
}

void BoostTrail::OnDestroy() {
    m_onPlayerFlicked = {};
}

void BoostTrail::OnFlicked() {
    // The event is the player's: a trail on an opponent's car stays dark.
    const Car* car = GetGameObject().GetComponentInParent<Car>();
    if (!car || !car->IsPlayer() || !GetGameObject().IsActiveInHierarchy()) return;
    if (auto* emitter = GetComponent<skid::ParticleEmitter>()) {
        emitter->Play();
        ++m_flicksShown;
    }
}

}  // namespace QNGameplay
