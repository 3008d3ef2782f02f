#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Object.h"

#include <cstdint>
#include <type_traits>

namespace skid {

class GameObject;
class Transform;
class Scene;
class Engine;
struct Collision;
class Collider;

// Behaviour attached to a game object. The engine calls the hooks only while the object is active
// and the component enabled, in creation order of the components:
//   OnCreate     once, when first active (at once if added to an active object)
//   OnEnable     each time it becomes active and enabled; OnDisable when it stops being so
//   OnStart      once, before its first fixed step or frame update
//   OnFixedUpdate every fixed step, OnUpdate every frame, OnLateUpdate after every frame's updates
//   OnDestroy    at the end of the frame in which it (or its object) was destroyed, if it was created
// Coroutines it starts stop when it is disabled or destroyed.
class Component : public Object {
public:
    // The contact hooks a component type overrides; the physics world reports a contact only to
    // components that have the hook, and tracks a pair only while one of its objects listens.
    enum ContactHook : uint8_t {
        COLLISION_ENTER = 1u << 0,
        COLLISION_STAY = 1u << 1,
        COLLISION_EXIT = 1u << 2,
        TRIGGER_ENTER = 1u << 3,
        TRIGGER_STAY = 1u << 4,
        TRIGGER_EXIT = 1u << 5,
        COLLISION_HOOKS = COLLISION_ENTER | COLLISION_STAY | COLLISION_EXIT,
        TRIGGER_HOOKS = TRIGGER_ENTER | TRIGGER_STAY | TRIGGER_EXIT,
    };
    template <typename T>
    static constexpr uint8_t ContactHooksOf();

    Component() = default;
    ~Component() override = default;

    GameObject& GetGameObject() const { return *m_gameObject; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    Engine& GetEngine() const;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;

    template <typename T>
    T* GetComponent() const;

    // The ContactHook bits of this component's type.
    uint8_t GetContactHooks() const { return m_contactHooks; }

    CoroutineHandle StartCoroutine(Coroutine coroutine);
    void StopCoroutine(CoroutineHandle handle);
    void StopAllCoroutines();

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnFixedUpdate() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Scene;

    GameObject* m_gameObject = nullptr;
    uint64_t m_creationOrder = 0;
    uint8_t m_contactHooks = 0;
    bool m_enabled = true;
    bool m_created = false;  // OnCreate has run
    bool m_live = false;     // OnEnable has run without a matching OnDisable
    bool m_started = false;
};

}  // namespace skid

namespace skid {

template <typename T>
constexpr uint8_t Component::ContactHooksOf() {
    // A type that does not override a hook names the base's member, of the base's type.
    using CollisionHook = void (Component::*)(const Collision&);
    using TriggerHook = void (Component::*)(Collider&);
    uint8_t hooks = 0;
    if (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHook>) hooks |= COLLISION_ENTER;
    if (!std::is_same_v<decltype(&T::OnCollisionStay), CollisionHook>) hooks |= COLLISION_STAY;
    if (!std::is_same_v<decltype(&T::OnCollisionExit), CollisionHook>) hooks |= COLLISION_EXIT;
    if (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHook>) hooks |= TRIGGER_ENTER;
    if (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHook>) hooks |= TRIGGER_STAY;
    if (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerHook>) hooks |= TRIGGER_EXIT;
    return hooks;
}

}  // namespace skid

// Component::GetComponent and its friends are defined with GameObject.
#include "platform/scene/GameObject.h"
