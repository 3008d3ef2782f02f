#pragma once

#include "gameplay/SceneInterface.h"

#include <glm/glm.hpp>

namespace QNGameplay {

// What the car, the flick controls, the race controller and the game screen ask of the first-race
// tutorial, which sits above them all (it reads the game screen). Without a tutorial in the scene
// every answer is "not active".
class ITutorial {
public:
    virtual ~ITutorial() = default;

    // The tutorial applies to this race.
    virtual bool IsActive() const = 0;
    // The game screen's tutorial panel is up.
    virtual bool IsMainFTUEActive() const = 0;
    // The player has lined the car's boost arrow up with the guide arrow.
    virtual bool IsBoostArrowMatched() const = 0;
    // The race controller's level-number sequence starts the tutorial run.
    virtual void StartTutorialLevel() = 0;
    // From the player's car to the current target; zero while the tutorial is not running.
    virtual glm::vec3 GetDirection() const = 0;

    static ITutorial* Find() { return SceneInterface<ITutorial>::Find(); }
    static bool TutorialIsActive() {
        const ITutorial* tutorial = Find();
        return tutorial && tutorial->IsActive();
    }
    static bool MainPopupIsActive() {
        const ITutorial* tutorial = Find();
        return tutorial && tutorial->IsMainFTUEActive();
    }
};

}  // namespace QNGameplay
