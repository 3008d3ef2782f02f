#pragma once

#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Scene.h"

#include <type_traits>
#include <typeindex>

namespace QNGameplay {

// One component of the scene that answers interface I for parts in lower folders, which cannot
// name its class. The provider records itself (usually when it is created); the record lives in
// the scene, so each engine starts with none, and it empties itself when the provider is
// destroyed.
template <typename I>
class SceneInterface {
public:
    template <typename Provider>
    static void Provide(Provider& provider) {
        static_assert(std::is_base_of_v<I, Provider> && std::is_base_of_v<skid::Component, Provider>);
        provider.GetScene().template Singleton<I>().instance = static_cast<skid::Component*>(&provider);
    }

    // The live provider, or nullptr.
    static I* Find() {
        skid::Engine* engine = skid::Engine::Current();
        if (!engine) return nullptr;
        skid::Component* provider = engine->GetScene().template Singleton<I>().instance.Get();
        if (!provider || provider->IsDestroyRequested()) return nullptr;
        return dynamic_cast<I*>(provider);
    }
};

}  // namespace QNGameplay
