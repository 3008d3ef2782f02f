/*
 * Ties the field names of the gameplay section of the settings document, and of the theme, car and
 * track sections, to the members that hold their values. Each class has the same pair: a static
 * AddMappings that enters one name and member pointer per field into the table it is given, and a
 * virtual GetMappings that lets code holding only a ServerObjectBase reach the table of the
 * concrete class. The names are the contract with the document: a member can be renamed freely,
 * but changing its string stops existing documents from filling it.
 */
#include "settings/GameplaySettings.h"

#include "server/ServerObjectFields.h"

namespace QNSettings {

// The member pointer carries the field's type, here three floats and an int32_t, so a type changed
// in the header needs no edit in this function.
void LevelFinishedSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("standardCoinAward", &LevelFinishedSettings::standardCoinAward);
    mappings.AddMapping("coinLevelMultiplier", &LevelFinishedSettings::coinLevelMultiplier);
    mappings.AddMapping("coinPodiumMultiplier", &LevelFinishedSettings::coinPodiumMultiplier);
    mappings.AddMapping("winRequirement", &LevelFinishedSettings::winRequirement);
}
const ServerObjectMappings& LevelFinishedSettings::GetMappings() const {
    // The template argument has to be the class itself. Another class's name would still compile,
    // because the return type is the same, but would yield a table of members that this object
    // does not have.
    return ServerObjectMappings::For<LevelFinishedSettings>();
}

void AIDifficultySettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("increment", &AIDifficultySettings::increment);
    mappings.AddMapping("decrement", &AIDifficultySettings::decrement);
    mappings.AddMapping("max", &AIDifficultySettings::max);
    mappings.AddMapping("min", &AIDifficultySettings::min);
}
const ServerObjectMappings& AIDifficultySettings::GetMappings() const {
    return ServerObjectMappings::For<AIDifficultySettings>();
}

// Several of these fields share a type, for example repeatLastXPrizeOrder and
// repeatLastCosmeticUnlockOrder, so the compiler accepts a name paired with the wrong member.
// Check both halves of a line when adding one.
void PrizeBoxSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("giveKeyEveryX", &PrizeBoxSettings::giveKeyEveryX);
    mappings.AddMapping("prizeOrder", &PrizeBoxSettings::prizeOrder);
    mappings.AddMapping("cosmeticUnlockOrder", &PrizeBoxSettings::cosmeticUnlockOrder);
    mappings.AddMapping("adLocation", &PrizeBoxSettings::adLocation);
    mappings.AddMapping("timeBeforeNoThanksAppears", &PrizeBoxSettings::timeBeforeNoThanksAppears);
    mappings.AddMapping("forceCosmeticAfterX", &PrizeBoxSettings::forceCosmeticAfterX);
    mappings.AddMapping("repeatLastXPrizeOrder", &PrizeBoxSettings::repeatLastXPrizeOrder);
    mappings.AddMapping("enabled", &PrizeBoxSettings::enabled);
    mappings.AddMapping("repeatLastCosmeticUnlockOrder", &PrizeBoxSettings::repeatLastCosmeticUnlockOrder);
    mappings.AddMapping("prizeOrderScalar", &PrizeBoxSettings::prizeOrderScalar);
}
const ServerObjectMappings& PrizeBoxSettings::GetMappings() const {
    return ServerObjectMappings::For<PrizeBoxSettings>();
}

void CosmeticSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("cosmeticOrder", &CosmeticSettings::cosmeticOrder);
    mappings.AddMapping("unlockEveryLevel", &CosmeticSettings::unlockEveryLevel);
}
const ServerObjectMappings& CosmeticSettings::GetMappings() const {
    return ServerObjectMappings::For<CosmeticSettings>();
}

void GameplaySettings::AddMappings(ServerObjectMappings& mappings) {
    // A nested section takes one entry here, and its own class maps what is inside. A field added
    // to LevelFinishedSettings therefore needs no change in this function.
    mappings.AddMapping("levelFinishedSettings", &GameplaySettings::levelFinishedSettings);
    mappings.AddMapping("aiDifficultySettings", &GameplaySettings::aiDifficultySettings);
    mappings.AddMapping("crateCoins", &GameplaySettings::crateCoins);
    mappings.AddMapping("doesInGameTutorialPlay", &GameplaySettings::doesInGameTutorialPlay);
    mappings.AddMapping("prizeBoxSettings", &GameplaySettings::prizeBoxSettings);
    mappings.AddMapping("cosmeticSettings", &GameplaySettings::cosmeticSettings);
}
const ServerObjectMappings& GameplaySettings::GetMappings() const {
    return ServerObjectMappings::For<GameplaySettings>();
}

void ThemeSettings::AddMappings(ServerObjectMappings& mappings) {
    // Theme adds nothing to OrderedClientEntry, and neither do Car, Track and OrderableClientID,
    // which is why none of them has a mapping pair here.
    mappings.AddMapping("themes", &ThemeSettings::themes);
}
const ServerObjectMappings& ThemeSettings::GetMappings() const {
    return ServerObjectMappings::For<ThemeSettings>();
}

void AICarSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("useCars", &AICarSettings::useCars);
    mappings.AddMapping("useKarts", &AICarSettings::useKarts);
}
const ServerObjectMappings& AICarSettings::GetMappings() const {
    return ServerObjectMappings::For<AICarSettings>();
}

void CarSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("unlockCarEveryX", &CarSettings::unlockCarEveryX);
    mappings.AddMapping("carUnlocks", &CarSettings::carUnlocks);
    // Both sections are AICarSettings, so a field added to that class becomes available to
    // opponent and ambient cars alike.
    mappings.AddMapping("opponentCarSettings", &CarSettings::opponentCarSettings);
    mappings.AddMapping("ambientCarSettings", &CarSettings::ambientCarSettings);
}
const ServerObjectMappings& CarSettings::GetMappings() const {
    return ServerObjectMappings::For<CarSettings>();
}

void TrackSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("loop", &TrackSettings::loop);
    mappings.AddMapping("loopLastX", &TrackSettings::loopLastX);
    mappings.AddMapping("tracks", &TrackSettings::tracks);
}
const ServerObjectMappings& TrackSettings::GetMappings() const {
    return ServerObjectMappings::For<TrackSettings>();
}

}  // namespace QNSettings
