#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "platform/scene/Resources.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace skid {

class Engine;

// The live world: every game object, the components in creation order, deferred destruction, and
// the objects kept across scene loads.
class Scene {
public:
    explicit Scene(Engine& engine);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Engine& GetEngine() const { return m_engine; }
    const std::string& GetName() const { return m_name; }

    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
    // Builds a fresh copy of the template registered under `name`. The copy's hooks run once the
    // whole copy is built. Unknown names log an error and give none.
    GameObject* Instantiate(const std::string& templateName, Transform* parent = nullptr);
    GameObject* Instantiate(const std::string& name, const Resources::TemplateBuilder& builder,
                            Transform* parent = nullptr);

    // Deferred to the end of the frame; destroying twice is harmless.
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    // Runs the deferred destructions now (the frame loop calls it last).
    void FlushDestroyed();

    void KeepAcrossLoads(GameObject* object);
    bool IsKeptAcrossLoads(const GameObject* object) const;
    // Destroys every object that is not kept, then builds the named scene. False for an unknown name.
    bool Load(const std::string& name);

    const std::vector<GameObject*>& Roots() const { return m_roots; }
    // The first active object with this name, or a "/"-separated path from a root.
    GameObject* Find(const std::string& nameOrPath) const;

    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (Component* component : m_components)
            if (Usable(component, includeInactive))
                if (auto* found = dynamic_cast<T*>(component)) return found;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> found;
        for (Component* component : m_components)
            if (Usable(component, includeInactive))
                if (auto* c = dynamic_cast<T*>(component)) found.push_back(c);
        return found;
    }

    size_t ObjectCount() const { return m_objects.size(); }

    // The frame loop's steps.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void BroadcastPause(bool paused);
    void BroadcastQuit();

    // Scene singletons' bookkeeping, per type; cleared with the scene so tests start fresh.
    struct SingletonRecord {
        ObjectRef<Component> instance;
        bool initialized = false;
    };
    SingletonRecord& Singleton(std::type_index type) { return RecordAt(SingletonSlot(type)); }
    // The same record without a type search: each type's slot is looked up once per process.
    template <typename T>
    SingletonRecord& Singleton() {
        static const size_t slot = SingletonSlot(typeid(T));
        return RecordAt(slot);
    }
    // Set when the application quits: scene singletons are no longer created from then on.
    void MarkQuitting() { m_quitting = true; }
    bool IsQuitting() const { return m_quitting; }

    // Destroys every object, kept ones too, running their hooks (the engine's shutdown).
    void DestroyEverything() { DestroyAll(false); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    GameObject* NewObject(std::string name, Transform* parent, bool building);
    void RegisterComponent(Component* component);
    void Activated(GameObject& root);
    void Deactivated(GameObject& root);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void DestroyObjectNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void DestroyAll(bool keepPersistent);
    void DetachFromParent(GameObject& object);
    template <typename Visit>
    static void ForEachInSubtree(GameObject& root, Visit&& visit);
    static bool Usable(const Component* component, bool includeInactive);

    template <typename Fn>
    void ForEachLive(Fn&& fn);

    Engine& m_engine;
    std::string m_name;
    std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order
    std::vector<GameObject*> m_roots;
    std::vector<Component*> m_components;  // creation order; null where one was destroyed
    std::vector<ObjectRef<Object>> m_pendingDestroy;
    std::vector<ObjectRef<GameObject>> m_kept;
    static size_t SingletonSlot(std::type_index type);
    SingletonRecord& RecordAt(size_t slot) {
        if (slot >= m_singletons.size()) m_singletons.resize(slot + 1);
        return m_singletons[slot];
    }
    // By the type's slot; a deque, so a record held while another type's is added stays put.
    std::deque<SingletonRecord> m_singletons;
    uint64_t m_nextCreationOrder = 1;
    bool m_hasNullComponents = false;
    bool m_quitting = false;
};

// Shorthands for code that holds an object or component.
void Destroy(GameObject* object);
void Destroy(Component* component);

}  // namespace skid
