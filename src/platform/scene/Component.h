#pragma once

#include "platform/coroutine/Coroutine.h"
#include "platform/scene/Object.h"

#include <cstdint>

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
    bool m_enabled = true;
    bool m_created = false;  // OnCreate has run
    bool m_live = false;     // OnEnable has run without a matching OnDisable
    bool m_started = false;
};

}  // namespace skid

// Component::GetComponent and its friends are defined with GameObject.
#include "platform/scene/GameObject.h"
