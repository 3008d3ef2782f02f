#pragma once

#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace skid {

// The readable name of a type ("QNGameplay::GameController").
template <typename T>
std::string TypeName() {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(T).name());
}

// Base of a component type T with one live instance per scene:
//   Instance() finds the live T, else the first T in the scene, else creates an object named after
//   T's full type name carrying a new T; the first time an instance is found it is kept across scene
//   loads and its Init() runs. After the application quits no new instance is created.
//   A T created while another is recorded destroys itself at once.
// Find() answers the live recorded T without creating one: code that only uses a T when the scene
// has one asks Find(); the scene builder creates each T it needs.
// A T that overrides OnCreate without calling this one is registered on the first Instance() call.
// The bookkeeping lives in the scene, so a new engine (each test) starts with none.
template <typename T>
class MonoSingleton : public Component {
public:
    static T* Instance() {
        Engine* engine = Engine::Current();
        if (!engine) return nullptr;
        Scene& scene = engine->GetScene();
        Scene::SingletonRecord& record = scene.template Singleton<T>();
        T* instance = static_cast<T*>(record.instance.Get());
        if (instance && instance->IsDestroyRequested()) instance = nullptr;
        if (!instance && !scene.IsQuitting()) {
            instance = scene.FindObjectOfType<T>();
            if (!instance) instance = scene.CreateGameObject(TypeName<T>())->template AddComponent<T>();
            record.instance = instance;
        }
        if (instance && !record.initialized) InitializeInstance(*instance, record);
        return instance;
    }

    // The live recorded T, or nullptr; never creates one.
    static T* Find() {
        Engine* engine = Engine::Current();
        if (!engine) return nullptr;
        Scene::SingletonRecord& record = engine->GetScene().template Singleton<T>();
        T* instance = static_cast<T*>(record.instance.Get());
        if (!instance || instance->IsDestroyRequested()) return nullptr;
        if (!record.initialized) InitializeInstance(*instance, record);
        return instance;
    }

    static bool HasInstance() {
        Engine* engine = Engine::Current();
        if (!engine) return false;
        Scene::SingletonRecord& record = engine->GetScene().template Singleton<T>();
        return record.instance && !record.instance->IsDestroyRequested();
    }

    // Called once, when the instance is first found.
    virtual void Init() {}
    void Touch() {}

    void OnCreate() override {
        Scene::SingletonRecord& record = GetScene().template Singleton<T>();
        Component* recorded = record.instance.Get();
        if (recorded && recorded != this && !recorded->IsDestroyRequested()) {
            GetScene().Destroy(this);
            return;
        }
        record.instance = static_cast<T*>(this);
        if (!record.initialized) InitializeInstance(*static_cast<T*>(this), record);
    }

private:
    static void InitializeInstance(T& instance, Scene::SingletonRecord& record) {
        record.initialized = true;
        instance.GetScene().KeepAcrossLoads(&instance.GetGameObject());
        instance.Init();
    }
};

}  // namespace skid
