#pragma once

#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"

#include <cstddef>
#include <tuple>
#include <vector>

namespace skid::ui {

// Where something is in the interface's drawing order: later compares greater and is drawn on top
// (and so receives the pointer first). The event system and the window's painter share it, so what
// is seen on top is what takes the press.
struct DrawKey {
    int layer = 0;
    int order = 0;
    size_t hierarchyIndex = 0;
    friend bool operator<(const DrawKey& a, const DrawKey& b) {
        return std::tie(a.layer, a.order, a.hierarchyIndex) < std::tie(b.layer, b.order, b.hierarchyIndex);
    }
};

// Visits every active object under an enabled canvas, in hierarchy order, with its place in the
// drawing order.
template <typename Visit>
void ForEachOnCanvas(const Scene& scene, Visit&& visit) {
    size_t index = 0;
    auto walk = [&](auto&& self, GameObject& object, const Canvas* canvas) -> void {
        if (!object.IsActiveInHierarchy() || object.IsDestroyRequested()) return;
        if (const Canvas* own = object.GetComponent<Canvas>(); own && own->IsEnabled()) canvas = own;
        if (canvas)
            visit(object, DrawKey{canvas->GetSortingLayerValue(), canvas->GetSortingOrder(), index++});
        for (Transform* child : object.GetTransform().Children()) self(self, child->GetGameObject(), canvas);
    };
    const std::vector<GameObject*> roots = scene.Roots();
    for (GameObject* root : roots) walk(walk, *root, nullptr);
}

}  // namespace skid::ui
