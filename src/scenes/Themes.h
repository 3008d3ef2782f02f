#pragma once

#include "progression/Theme.h"

#include <vector>

namespace QNScenes {

// The designer's level themes, in one place. Their identifiers are the ones the game settings
// document's theme list names (assets/settings/game_settings.json, "themeSettings").
class Themes {
public:
    static constexpr const char* SUNNY_COAST = "theme_01";
    static constexpr const char* DESERT_DUSK = "theme_02";
    static constexpr const char* FROZEN_NIGHT = "theme_03";

    // Every theme the build has (the theme manager's m_allThemes).
    static std::vector<QNGameplay::Theme> All();
};

}  // namespace QNScenes
