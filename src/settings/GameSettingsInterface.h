#pragma once

#include "settings/GameSettingsManager.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace skid {
class Files;
}

namespace QNSettings {

// The game's local copy of the settings document, shipped with the assets as the same JSON the
// server sends. It is checked once, when loaded: text that is not a JSON object logs one line
// naming its source and the fault and gives no local copy, so the game runs on the built-in document
// (the shipped values).
class GameSettingsInterface final : public GameSettingsManager::IDelegate {
public:
    static constexpr const char* LOCAL_SETTINGS_ASSET = "settings/game_settings.json";
    // bytes: the document is a few kilobytes; anything near this is not it
    static constexpr size_t MAX_DOCUMENT_BYTES = size_t{1} << 20;

    // Reads the asset at `relativePath` of the assets directory (named by its full path in the log).
    explicit GameSettingsInterface(const skid::Files& files,
                                   std::string_view relativePath = LOCAL_SETTINGS_ASSET);
    // Reads the given text; `sourceName` names it in the log.
    GameSettingsInterface(std::string_view jsonText, std::string sourceName);

    // The local copy, or none when it could not be read.
    std::shared_ptr<GameSettings> GetGameSettings() override { return m_gameSettings; }
    std::string GetSourceName() const override { return "the local copy " + m_sourceName; }

private:
    void Load(std::string_view jsonText);

    std::string m_sourceName;
    std::shared_ptr<GameSettings> m_gameSettings;
};

}  // namespace QNSettings
