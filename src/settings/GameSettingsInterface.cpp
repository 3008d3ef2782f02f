#include "settings/GameSettingsInterface.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

namespace QNSettings {

GameSettingsInterface::GameSettingsInterface(const skid::Files& files, std::string_view relativePath)
    : m_sourceName((files.AssetsDirectory() / relativePath).string()) {
    const auto text = files.ReadAsset(relativePath, MAX_DOCUMENT_BYTES);
    if (!text) {
        skid::Log::Warn("game settings: the local copy {} could not be read; using the default document",
                        m_sourceName);
        return;
    }
    Load(*text);
}

GameSettingsInterface::GameSettingsInterface(std::string_view jsonText, std::string sourceName)
    : m_sourceName(std::move(sourceName)) {
    Load(jsonText);
}

void GameSettingsInterface::Load(std::string_view jsonText) {
    std::string error;
    auto document = QNCore::JsonSerializer::JsonDecode(jsonText, &error);
    if (!document || !document->IsTable()) {
        skid::Log::Warn(
            "game settings: the local copy {} is not a JSON object ({}); using the default document",
            m_sourceName, document ? "another JSON value" : error);
        return;
    }
    auto settings = std::make_shared<GameSettings>();
    settings->ParseResponse(std::move(*document), true);
    m_gameSettings = std::move(settings);
}

}  // namespace QNSettings
