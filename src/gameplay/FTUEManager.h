#pragma once

#include "platform/scene/MonoSingleton.h"

#include <glm/glm.hpp>

namespace QNGameplay {

// The first-race tutorial. Until the tutorial itself is built it never applies: every question
// about it answers "not active", and starting it does nothing.
class FTUEManager final : public skid::MonoSingleton<FTUEManager> {
public:
    bool IsActive() const { return false; }
    // The main pop-up step of the game screen.
    bool IsMainFTUEActive() const { return false; }
    // Whether the player has lined the car's boost arrow up with the guide arrow.
    bool IsBoostArrowMatched() const { return false; }
    void StartTutorialLevel() {}
    // From the player's car to the current target; none while the tutorial is not running.
    glm::vec3 GetDirection() const { return glm::vec3(0.0f); }

    // The questions other race parts ask, answered without creating the manager.
    static bool TutorialIsActive() {
        const FTUEManager* manager = Find();
        return manager && manager->IsActive();
    }
    static bool MainPopupIsActive() {
        const FTUEManager* manager = Find();
        return manager && manager->IsMainFTUEActive();
    }
};

}  // namespace QNGameplay
