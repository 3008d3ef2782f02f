#pragma once

#include <string_view>

namespace QNSettings {

// The shipped settings document (assets/settings/game_settings.json) as it was at build time, built
// into the program: the game plays on exactly these values when the local copy is missing or
// unreadable and no server answer has come yet.
std::string_view BuiltInGameSettingsText();

}  // namespace QNSettings
