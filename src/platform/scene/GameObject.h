#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/scene/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace skid {

class Scene;

// A named thing in the scene: tag, layer, active flag, a transform, and the components it owns.
// Created through Scene::CreateGameObject or Scene::Instantiate, destroyed through Destroy.
class GameObject final : public Object {
public:
    static constexpr int LAYER_COUNT = 32;

    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    Scene& GetScene() const { return m_scene; }
    Transform& GetTransform() { return m_transform; }
    const Transform& GetTransform() const { return m_transform; }

    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& GetTag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return m_tag == tag; }
    int GetLayer() const { return m_layer; }
    void SetLayer(int layer);

    bool IsActiveSelf() const { return m_activeSelf; }
    // Active itself and under active parents (and not still being built from a template).
    bool IsActiveInHierarchy() const;
    void SetActive(bool active);

    // Adds a component. On an active object its OnCreate and OnEnable run before this returns.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* added = component.get();
        added->m_contactHooks = Component::ContactHooksOf<T>();
        Attach(std::move(component));
        return added;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& component : m_components)
            if (auto* found = dynamic_cast<T*>(component.get()); found && !component->IsDestroyRequested())
                return found;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : m_components)
            if (auto* c = dynamic_cast<T*>(component.get()); c && !component->IsDestroyRequested())
                found.push_back(c);
        return found;
    }
    // Searches this object, then its children depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) {
        if (!includeInactive && !IsActiveInHierarchy()) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (Transform* child : m_transform.Children())
            if (T* found = child->GetGameObject().template GetComponentInChildren<T>(includeInactive))
                return found;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInParent() {
        for (Transform* t = &m_transform; t; t = t->GetParent())
            if (T* found = t->GetGameObject().template GetComponent<T>()) return found;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return m_components; }
    // The Component::ContactHook bits of its components, destroyed ones included until they go.
    uint8_t GetContactHooks() const;

private:
    friend class Scene;
    friend class Component;

    void Attach(std::unique_ptr<Component> component);
    void RemoveComponent(Component* component);

    Scene& m_scene;
    Transform m_transform;
    std::string m_name;
    std::string m_tag = "Untagged";
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_building = false;
    std::vector<std::unique_ptr<Component>> m_components;
};

template <typename T>
T* Component::GetComponent() const {
    return m_gameObject->GetComponent<T>();
}

}  // namespace skid
