#pragma once

#include "platform/scene/Resources.h"

namespace skid {
class GameObject;
class Scene;
}  // namespace skid

namespace QNScenes {

// The new-car stage and popup, the swap button, and the car unlock manager's object.
inline constexpr const char* NEW_CAR_UNLOCK_STAGE_TEMPLATE = "Prefabs/Stages/NewCarUnlockStage";
inline constexpr const char* SWAP_CAR_BUTTON_TEMPLATE = "Prefabs/Widgets/SwapCarButton";
inline constexpr const char* CAR_UNLOCK_MANAGER_OBJECT = "CarUnlockManager";

// Also registers every car model (the stage copies them).
void RegisterCarUnlockTemplates(skid::Resources& resources);
// The car unlock manager with every car of the build and the stage, for a scene to carry.
skid::GameObject* CreateCarUnlockManager(skid::Scene& scene);

}  // namespace QNScenes
