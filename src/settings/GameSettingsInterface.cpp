/*
 * Turns JSON text, read from an asset or passed in, into one GameSettings object during
 * construction. Both constructors set the source name first, because the warnings print it, and
 * then hand the text to Load. A failure returns early and leaves the settings pointer null.
 */
#include "settings/GameSettingsInterface.h"

#include "core/json/JsonSerializer.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"

#include <filesystem>

namespace QNSettings {

GameSettingsInterface::GameSettingsInterface(const skid::Files& files, std::string_view relativePath)
    : m_sourceName((files.AssetsDirectory() / relativePath).string()) {
    const auto text = files.ReadAsset(relativePath, MAX_DOCUMENT_BYTES);
    if (!text) {
        std::error_code error;
        // The overload with an error code keeps a file system error from throwing out of the
        // constructor.
        const bool missing = !std::filesystem::exists(files.AssetsDirectory() / relativePath, error);
        skid::Log::Warn(
            "game settings: the local copy {} {}; using the built-in document (the shipped values)",
            m_sourceName, missing ? "is missing" : "could not be read (the line before says why)");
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
            "game settings: the local copy {} is not a JSON object ({}); using the built-in document (the "
            "shipped values)",
            m_sourceName, document ? "another JSON value" : error);
        return;
    }
    auto settings = std::make_shared<GameSettings>();
    settings->ParseResponse(std::move(*document), true);
    // Assigned only after parsing, so the member is either null or a fully read document.
    m_gameSettings = std::move(settings);
}

}  // namespace QNSettings
