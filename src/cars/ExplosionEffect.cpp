/*
 * Waits out the lifetime in a coroutine begun at start, then destroys the whole object, not just
 * this component.
 */
#include "cars/ExplosionEffect.h"

#include "platform/scene/Scene.h"

namespace QNGameplay {

void ExplosionEffect::OnStart() {
    StartCoroutine(RemoveWhenPlayed());
}

skid::Coroutine ExplosionEffect::RemoveWhenPlayed() {
    co_await skid::WaitSeconds{m_lifetime};
    GetScene().Destroy(&GetGameObject());
}

}  // namespace QNGameplay
