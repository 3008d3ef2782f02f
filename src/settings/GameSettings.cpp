/*
 * Connects the top-level sections of the settings document to their members, creates the sections
 * that must exist before any document is read, and holds the rules for choosing between documents
 * and between platform variants. The lookups at the end return borrowed pointers, good only while
 * the settings object keeps that section.
 */
#include "settings/GameSettings.h"

#include "server/ServerObjectFields.h"

namespace QNSettings {

// Code holding a fresh document can use these two sections at once; the other sections start as
// null.
GameSettings::GameSettings()
    : ratingsSettings(std::make_shared<RatingsSettings>()), gdpr(std::make_shared<GDPR>()) {}

void GameSettings::AddMappings(ServerObjectMappings& mappings) {
    // Adds the base document's own fields, such as objectID; without this call they would be
    // missing from this type's table.
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("gameID", &GameSettings::gameID);
    mappings.AddMapping("abGroup", &GameSettings::abGroup);
    mappings.AddMapping("webImageSettings", &GameSettings::webImageSettings);
    mappings.AddMapping("pushNotificationInfos", &GameSettings::pushNotificationInfos);
    mappings.AddMapping("links", &GameSettings::links);
    mappings.AddMapping("forceConnectionSettings", &GameSettings::forceConnectionSettings);
    mappings.AddMapping("forceConnectionSettingsAndroid", &GameSettings::forceConnectionSettingsAndroid);
    mappings.AddMapping("ratingsSettings", &GameSettings::ratingsSettings);
    mappings.AddMapping("mutationHistorySettings", &GameSettings::mutationHistorySettings);
    // The key and the member are spelt differently here, so neither can be derived from the other.
    mappings.AddMapping("analyticsSampling", &GameSettings::analitycsSamplingSettings);
    mappings.AddMapping("gdpr", &GameSettings::gdpr);
    mappings.AddMapping("adSettings", &GameSettings::adSettings);
    mappings.AddMapping("adSettingsAndroid", &GameSettings::adSettingsAndroid);
    mappings.AddMapping("adsPlacementProviders", &GameSettings::adsPlacementProvider);
    mappings.AddMapping("peltoSettings", &GameSettings::peltoSettings);
    mappings.AddMapping("gameplaySettings", &GameSettings::gameplaySettings);
    mappings.AddMapping("themeSettings", &GameSettings::themeSettings);
    mappings.AddMapping("carSettings", &GameSettings::carSettings);
    mappings.AddMapping("trackSettings", &GameSettings::trackSettings);
    mappings.AddMapping("upgrades", &GameSettings::upgrades);
}

const ServerObjectMappings& GameSettings::GetMappings() const {
    return ServerObjectMappings::For<GameSettings>();
}

bool GameSettings::IsNewer(const ServerObjectBase* cacheData) const {
    // A document with no gameID is turned down too, because the field then stays empty.
    if (gameID != GAME_ID) return false;
    return ServerObjectDocument::IsNewer(cacheData);
}

const AdSettings* GameSettingsExtensions::GetAdSettings(const GameSettings& settings) {
    // The choice is for the whole section, not field by field: an Android section that sets only
    // bannerCountUpTime gives an interstitialGlobalCoolDown of 0, even when the common section
    // says 30000.
    return settings.adSettingsAndroid ? settings.adSettingsAndroid.get() : settings.adSettings.get();
}

const ForceConnectionSettings* GameSettingsExtensions::GetForceConnectionSettings(
    const GameSettings& settings) {
    return settings.forceConnectionSettingsAndroid ? settings.forceConnectionSettingsAndroid.get()
                                                   : settings.forceConnectionSettings.get();
}

}  // namespace QNSettings
