#pragma once

#include "platform/scene/Resources.h"

namespace skid {
class GameObject;
}

namespace QNScenes {

// The settings popup's template.
void RegisterSettingsTemplates(skid::Resources& resources);
// The start screen's settings button and music toggle, on its top band.
void AddSettingsControls(skid::GameObject& startScreen);

}  // namespace QNScenes
