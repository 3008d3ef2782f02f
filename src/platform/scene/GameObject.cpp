/*
 * Keeps a game object's components and its active state, and tells the scene when either changes
 * what is in play. Being active depends on the whole chain of parents, so it is worked out on
 * demand and not stored. Attaching a component links it, registers it with the scene and, on an
 * active object, enables it at once.
 */
#include "platform/scene/GameObject.h"

#include "platform/log/Log.h"
#include "platform/scene/Scene.h"

#include <algorithm>

namespace skid {

GameObject::GameObject(Scene& scene, std::string name)
    : m_scene(scene), m_transform(*this), m_name(std::move(name)) {}

GameObject::~GameObject() {
    // Runs before the members are destroyed, so all components are marked while each of them still
    // exists.
    for (auto& component : m_components) component->MarkDead();
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= LAYER_COUNT) {
        Log::Error("layer {} of \"{}\" is outside 0..{}", layer, m_name, LAYER_COUNT - 1);
        return;
    }
    m_layer = layer;
}

bool GameObject::IsActiveInHierarchy() const {
    for (const Transform* t = &m_transform; t; t = t->GetParent()) {
        const GameObject& object = t->GetGameObject();
        if (!object.m_activeSelf || object.m_building) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    // Compared before and after, because under an inactive parent the flag changes but nothing
    // enters or leaves play, and the scene must not be told.
    bool wasActive = IsActiveInHierarchy();
    m_activeSelf = active;
    bool isActive = IsActiveInHierarchy();
    if (wasActive == isActive || IsDestroyRequested()) return;
    if (isActive)
        m_scene.Activated(*this);
    else
        m_scene.Deactivated(*this);
}

uint8_t GameObject::GetContactHooks() const {
    uint8_t hooks = 0;
    for (const auto& component : m_components) hooks |= component->GetContactHooks();
    return hooks;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* added = component.get();
    // The owner and the list entry come first: hooks run by EnableComponent may ask for the object
    // or look this component up.
    added->m_gameObject = this;
    m_components.push_back(std::move(component));
    m_scene.RegisterComponent(added);
    if (IsActiveInHierarchy() && !IsDestroyRequested()) m_scene.EnableComponent(*added);
}

void GameObject::RemoveComponent(Component* component) {
    auto it = std::find_if(m_components.begin(), m_components.end(),
                           [&](const auto& owned) { return owned.get() == component; });
    if (it == m_components.end()) return;
    // Taken out of the list before it is marked, and destroyed only when this function returns, so
    // the list never holds an empty entry afterwards.
    std::unique_ptr<Component> removed = std::move(*it);
    m_components.erase(it);
    removed->MarkDead();
}

}  // namespace skid
