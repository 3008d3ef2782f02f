#pragma once

#include "platform/scene/Resources.h"
#include "screens/GameScreen.h"

namespace skid {
class GameObject;
}

namespace QNScenes {

// What the race says to the player beyond the HUD: the drag hint before the first flick, the word
// that the car fell, the finish panel's entrance on the game screen, and the pause popup.
void AddGameScreenPrompts(skid::GameObject& root, QNGameplay::GameScreen::Fields& fields);
void RegisterPausePopUpTemplate(skid::Resources& resources);

}  // namespace QNScenes
