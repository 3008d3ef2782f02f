#pragma once

#include "platform/scene/Resources.h"

namespace QNScenes {

// The game's screens by their resource names (GameScreenManager::ScreenNames), the logo screen and
// the ranking table's row.
inline constexpr const char* LOGO_SCREEN_TEMPLATE = "Prefabs/Screens/LogoScreen";
inline constexpr const char* RANKING_CELL_TEMPLATE = "Prefabs/Widgets/RankingCell";

// Every screen template, the gameplay screen's included. The start screen places the economy's
// upgrade buttons and bank display and the car unlocks' swap buttons, so register those too.
void RegisterScreenTemplates(skid::Resources& resources);
// The gameplay screen alone (GameScreenTemplate.cpp).
void RegisterGameScreenTemplate(skid::Resources& resources);

}  // namespace QNScenes
