/*
 * Connects the keys of the upgrade and video-reward records to the members that hold their values.
 * Each class has the same pair: a static function that registers its keys, and a virtual getter
 * that returns the table for exactly that class. The records nest, from the three upgrades down to
 * each one's cost, value and level cap. The key strings are the contract with the incoming data,
 * so a member can be renamed freely but its key cannot.
 */
#include "settings/UpgradeSettings.h"

#include "server/ServerObjectFields.h"

namespace QNSettings {

void UpgradeSettings::Cost::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("exponential", &Cost::exponential);
    mappings.AddMapping("quadratic", &Cost::quadratic);
    mappings.AddMapping("initialValue", &Cost::initialValue);
    mappings.AddMapping("increaseValue", &Cost::increaseValue);
    // The member starts at -1, meaning never, so a 0 in the data is a real setting and differs
    // from leaving the key out.
    mappings.AddMapping("numberOfUpgradesUnaffordableBeforeFreeOffer",
                        &Cost::numberOfUpgradesUnaffordableBeforeFreeOffer);
    mappings.AddMapping("videoRewardAdLocation", &Cost::videoRewardAdLocation);
    mappings.AddMapping("gamesPlayedThisBootBeforeAdsOffered", &Cost::gamesPlayedThisBootBeforeAdsOffered);
    mappings.AddMapping("adPersistsWhenIgnored", &Cost::adPersistsWhenIgnored);
    mappings.AddMapping("attemptsWhilstAvailableBeforeUpgradeHint",
                        &Cost::attemptsWhilstAvailableBeforeUpgradeHint);
}
const ServerObjectMappings& UpgradeSettings::Cost::GetMappings() const {
    return ServerObjectMappings::For<Cost>();
}

void UpgradeSettings::Value::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("exponential", &Value::exponential);
    // Cost and value share four key names but not their types: the initial value is a 64-bit
    // integer there and a float here, so the two tables are not interchangeable.
    mappings.AddMapping("quadratic", &Value::quadratic);
    mappings.AddMapping("initialValue", &Value::initialValue);
    mappings.AddMapping("increaseValue", &Value::increaseValue);
}
const ServerObjectMappings& UpgradeSettings::Value::GetMappings() const {
    return ServerObjectMappings::For<Value>();
}

void UpgradeSettings::LevelCapSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("isCapped", &LevelCapSettings::isCapped);
    mappings.AddMapping("cappedInternal", &LevelCapSettings::cappedInternal);
    mappings.AddMapping("maxLevel", &LevelCapSettings::maxLevel);
}
const ServerObjectMappings& UpgradeSettings::LevelCapSettings::GetMappings() const {
    return ServerObjectMappings::For<LevelCapSettings>();
}

void UpgradeSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("costFormat", &UpgradeSettings::costFormat);
    mappings.AddMapping("benefitFormat", &UpgradeSettings::benefitFormat);
    mappings.AddMapping("upgradeName", &UpgradeSettings::upgradeName);
    // These three members are records of their own, whose keys are registered by their own classes
    // above, not here.
    mappings.AddMapping("cost", &UpgradeSettings::cost);
    mappings.AddMapping("value", &UpgradeSettings::value);
    mappings.AddMapping("levelCapSettings", &UpgradeSettings::levelCapSettings);
    mappings.AddMapping("minTimeAway", &UpgradeSettings::minTimeAway);
    mappings.AddMapping("maxTimeAway", &UpgradeSettings::maxTimeAway);
    mappings.AddMapping("freeUpgradeAfterUpgrading", &UpgradeSettings::freeUpgradeAfterUpgrading);
}
const ServerObjectMappings& UpgradeSettings::GetMappings() const {
    return ServerObjectMappings::For<UpgradeSettings>();
}

void Upgrades::AddMappings(ServerObjectMappings& mappings) {
    // A static function of the same name hides the base's, so the document's own keys are
    // registered only through this explicit call.
    ServerObjectDocument::AddMappings(mappings);
    mappings.AddMapping("offlineSettings", &Upgrades::offlineSettings);
    mappings.AddMapping("bonusCoinSettings", &Upgrades::bonusCoinSettings);
    mappings.AddMapping("speedSettings", &Upgrades::speedSettings);
}
const ServerObjectMappings& Upgrades::GetMappings() const {
    return ServerObjectMappings::For<Upgrades>();
}

void VideoRewardButtonSettings::AddMappings(ServerObjectMappings& mappings) {
    mappings.AddMapping("adLocationDouble", &VideoRewardButtonSettings::adLocationDouble);
    mappings.AddMapping("adLocationTriple", &VideoRewardButtonSettings::adLocationTriple);
    mappings.AddMapping("earningsType", &VideoRewardButtonSettings::earningsType);
    mappings.AddMapping("ignoreDoubleTargetShowTriple",
                        &VideoRewardButtonSettings::ignoreDoubleTargetShowTriple);
    mappings.AddMapping("collectButtonDelayTime", &VideoRewardButtonSettings::collectButtonDelayTime);
    mappings.AddMapping("doubleTripleButtonDelayTime",
                        &VideoRewardButtonSettings::doubleTripleButtonDelayTime);
    mappings.AddMapping("resetDoubleIgnoreCount", &VideoRewardButtonSettings::resetDoubleIgnoreCount);
}
const ServerObjectMappings& VideoRewardButtonSettings::GetMappings() const {
    // The template argument has to be this class itself: the table holds pointers to its members,
    // which would not fit another record.
    return ServerObjectMappings::For<VideoRewardButtonSettings>();
}

}  // namespace QNSettings
