/*
 * Connects a component to its surroundings: the transform, scene and engine are reached through
 * the owning object, and enabling and coroutines are passed on to the scene and the engine's
 * coroutine runner. The accessors need an attached component, as they follow the owner pointer
 * unchecked.
 */
#include "platform/scene/Component.h"

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace skid {

Transform& Component::GetTransform() const {
    return m_gameObject->GetTransform();
}
Scene& Component::GetScene() const {
    return m_gameObject->GetScene();
}
Engine& Component::GetEngine() const {
    return m_gameObject->GetScene().GetEngine();
}

bool Component::IsActiveAndEnabled() const {
    return m_live;
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    // Stored before the early return, so a change made on an inactive object is remembered
    // although the scene is not told.
    m_enabled = enabled;
    if (!m_gameObject || IsDestroyRequested() || !m_gameObject->IsActiveInHierarchy()) return;
    if (enabled)
        GetScene().EnableComponent(*this);
    else
        GetScene().DisableComponent(*this);
}

CoroutineHandle Component::StartCoroutine(Coroutine coroutine) {
    // As with the frame hooks, a sequence runs only on an object that is in play.
    if (!m_gameObject || IsDestroyRequested() || !m_gameObject->IsActiveInHierarchy()) {
        Log::Warn("a coroutine was not started: its object is inactive or destroyed");
        return {};
    }
    // Started under this component as owner, which is what StopAllCoroutines later selects by.
    return GetEngine().Coroutines().Start(this, std::move(coroutine));
}

void Component::StopCoroutine(CoroutineHandle handle) {
    GetEngine().Coroutines().Stop(handle);
}

void Component::StopAllCoroutines() {
    GetEngine().Coroutines().StopAll(this);
}

}  // namespace skid
