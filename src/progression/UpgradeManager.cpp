/*
 * Keeps the levels and definitions of the coin upgrades in two vectors that share one index, found
 * by name through m_upgradeIndex. Register builds a definition with FromSettings and loads the
 * saved level, so it has to run before an upgrade can be read or raised. The queries look the name
 * up through Data or IndexOf, turn CURRENT_LEVEL into a real level and leave the arithmetic to the
 * static CostAtLevel and ValueAtLevel. Upgrade reads the price first, then raises, saves,
 * announces and reports the level. An unknown name gives a fixed fallback and is logged once,
 * until ResetStatics clears s_reported.
 */
#include "progression/UpgradeManager.h"

#include "core/Tessam.h"
#include "core/services/AnalyticsNames.h"
#include "core/utils/TextFormat.h"
#include "platform/log/Log.h"
#include "platform/math/Saturating.h"
#include "progression/CoinUtils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>

namespace QNGameplay {
namespace {

using QNCore::SaveData::SubKey;

// A settings number gameplay can run with; anything else is 0, with one line naming it.
float Finite(float value, const std::string& upgrade, const char* field) {
    // A NaN or infinity let through would spread into the formulas: even at level 0, infinity
    // times 0 is NaN.
    if (std::isfinite(value)) return value;
    skid::Log::Warn("upgrade settings \"{}\": {} is not a finite number; 0 is used", upgrade, field);
    return 0.0f;
}

// Empty settings text counts as absent, so a settings entry can replace a default text but cannot
// blank it.
std::string OrDefault(const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
}

// The benefit as a player reads it: up to seven significant digits, no trailing zeros (1.1, 160).
std::string FloatText(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
    return buffer;
}

// Pow in single precision, as the designers' tables were worked out.
float PowFloat(float base, int32_t exponent) {
    // The power is worked out in double and rounded to float once, before the caller multiplies
    // it: 1.5 to the 3rd is 3.375.
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// The table must not be empty, or size() - 1 would wrap around; both callers test that and clamp
// the level to 0 or more first. Levels past the end keep the last entry: with three entries, level
// 4 reads index 2.
float ManualEntry(const std::vector<float>& entries, int32_t level) {
    const size_t index = std::min(static_cast<size_t>(level), entries.size() - 1);
    return entries[index];
}

// The unknown upgrade names already logged.
std::set<std::string> s_reported;
}  // namespace

UpgradeData UpgradeManager::FromSettings(const QNSettings::UpgradeSettings* settings,
                                         bool withFreeUpgradeFlag) {
    UpgradeData data;
    if (!settings) return data;
    // Finite's warnings carry the name as the settings spell it, before the fallback, so an
    // unnamed entry is logged with empty quotes.
    const std::string& name = settings->upgradeName;
    data.m_name = OrDefault(settings->upgradeName, data.m_name);
    data.m_costFormat = OrDefault(settings->costFormat, data.m_costFormat);
    data.m_benefitFormat = OrDefault(settings->benefitFormat, data.m_benefitFormat);
    // Each block is optional; a missing one leaves the defaults of that part of UpgradeData in
    // place.
    if (const auto& cost = settings->cost) {
        data.m_cost.exponential = cost->exponential;
        data.m_cost.quadratic = cost->quadratic;
        data.m_cost.initialValue = cost->initialValue;
        data.m_cost.increaseValue = Finite(cost->increaseValue, name, "cost.increaseValue");
        data.m_cost.numberOfUpgradesUnaffordableBeforeFreeOffer =
            cost->numberOfUpgradesUnaffordableBeforeFreeOffer;
        data.m_cost.videoRewardAdLocation = cost->videoRewardAdLocation;
        data.m_cost.adPersistsWhenIgnored = cost->adPersistsWhenIgnored;
        data.m_cost.gamesPlayedThisBootBeforeAdsOffered = cost->gamesPlayedThisBootBeforeAdsOffered;
        data.m_cost.attemptsWhilstAvailableBeforeUpgradeHint = cost->attemptsWhilstAvailableBeforeUpgradeHint;
    }
    if (const auto& value = settings->value) {
        data.m_value.exponential = value->exponential;
        data.m_value.quadratic = value->quadratic;
        data.m_value.initialValue = Finite(value->initialValue, name, "value.initialValue");
        data.m_value.increaseValue = Finite(value->increaseValue, name, "value.increaseValue");
    }
    if (const auto& cap = settings->levelCapSettings) {
        data.m_levelCap.isCapped = cap->isCapped;
        data.m_levelCap.cappedInternal = cap->cappedInternal;
        // A negative maximum becomes 0, which a visible cap treats as reached from the first level
        // on.
        data.m_levelCap.maxLevel = std::max(cap->maxLevel, 0);
    }
    if (withFreeUpgradeFlag) data.m_freeUpgradeAfterUpgrading = settings->freeUpgradeAfterUpgrading;
    return data;
}

void UpgradeManager::Register(const std::string& name, const QNSettings::UpgradeSettings* upgradeData,
                              int32_t defaultLevel) {
    if (!upgradeData)
        skid::Log::Warn("upgrade \"{}\": no settings entry; it keeps the default definition", name);
    // The saved level wins over defaultLevel, which counts only while nothing is saved under this
    // name. A negative level from either source becomes 0.
    const int32_t level = std::max(QNCore::Tessam::GetInt(UPGRADE_LEVEL_KEY, defaultLevel, SubKey(name)), 0);
    UpgradeData data = FromSettings(upgradeData, false);
    // A scene that registers again (a reloaded scene) redefines the upgrade rather than adding a twin.
    if (auto found = m_upgradeIndex.find(name); found != m_upgradeIndex.end()) {
        // The slot is reused, so indexes already handed out stay right. Upgrade saves each rise,
        // so reading the level again brings back the one the player had reached.
        m_upgradeData[found->second] = std::move(data);
        m_upgradeLevel[found->second] = level;
        return;
    }
    // The new index is the current count, which is also where both push_backs land. The map, the
    // two vectors and m_nUpgrades must grow together, or names would point at another upgrade's
    // data.
    m_upgradeIndex.emplace(name, m_nUpgrades);
    m_upgradeData.push_back(std::move(data));
    m_upgradeLevel.push_back(level);
    ++m_nUpgrades;
}

// Replaces the whole definition instead of merging: a cap or value block missing from the new
// settings goes back to its default, and null settings reset everything but the level.
void UpgradeManager::UpdateUpgrade(const std::string& upgradeName,
                                   const QNSettings::UpgradeSettings* upgradeData) {
    const size_t* index = IndexOf(upgradeName);
    if (!index) return;
    m_upgradeData[*index] = FromSettings(upgradeData, true);
}

void UpgradeManager::Configure(bool useLocalisedStrings) {
    m_useLocalisedStrings = useLocalisedStrings;
    m_initialised = true;
}

void UpgradeManager::ResetStatics() {
    UpgradeUpgraded.Clear();
    s_reported.clear();
}

// The pointer leads into a map node, which stays put when other names are added.
const size_t* UpgradeManager::IndexOf(const std::string& upgradeName) const {
    auto found = m_upgradeIndex.find(upgradeName);
    if (found != m_upgradeIndex.end()) return &found->second;
    // Read every frame by the car: one line per name is enough.
    if (s_reported.insert(upgradeName).second)
        skid::Log::Error("upgrade \"{}\" was never registered; it reads as level 0 with nothing to give",
                         upgradeName);
    return nullptr;
}

// The result points into m_upgradeData, so it must not be kept across a Register call, which may
// move the vector's elements.
const UpgradeData* UpgradeManager::Data(const std::string& upgradeName) const {
    const size_t* index = IndexOf(upgradeName);
    return index ? &m_upgradeData[*index] : nullptr;
}

int32_t UpgradeManager::GetLevel(const std::string& upgradeName) const {
    const size_t* index = IndexOf(upgradeName);
    return index ? m_upgradeLevel[*index] : 0;
}

// Only -1 means the current level; any other negative level, such as -2, reads as level 0.
int32_t UpgradeManager::ResolveLevel(const std::string& upgradeName, int32_t level) const {
    return level == CURRENT_LEVEL ? GetLevel(upgradeName) : std::max(level, 0);
}

// A manual table comes first, then exponential, quadratic and linear. The first three truncate the
// finished price, while the linear form rounds its step to a whole number, halves to even, before
// multiplying: 100 with a step of 2.5 gives 100, 102, 104.
int64_t UpgradeManager::CostAtLevel(const UpgradeCost& cost, int32_t level) {
    level = std::max(level, 0);
    int64_t price = 0;
    if (!cost.manualEntry.empty()) {
        price = skid::Saturating::Truncate(ManualEntry(cost.manualEntry, level));
    } else if (cost.exponential) {
        price = skid::Saturating::Truncate(PowFloat(cost.increaseValue, level) *
                                           static_cast<float>(cost.initialValue));
    } else if (cost.quadratic) {
        // The square is taken in 64 bits, since a level above 46340 would overflow a 32-bit
        // product.
        const float squared = static_cast<float>(int64_t{level} * level);
        price =
            skid::Saturating::Truncate(cost.increaseValue * squared + static_cast<float>(cost.initialValue));
    } else {
        const int64_t step = skid::Saturating::RoundHalfToEven(cost.increaseValue);
        price = skid::Saturating::Add(cost.initialValue, skid::Saturating::Multiply(step, level));
    }
    // A settings slip that prices a level below nothing must not pay the player for buying it.
    return std::max<int64_t>(price, 0);
}

// The cap lowers the level before a formula or table is chosen, so it holds for all of them. With
// 90 plus 1.75 a level and an internal cap at 5, level 7 gives 98.75 when the cap is applied and
// 102.25 when it is not.
float UpgradeManager::ValueAtLevel(const UpgradeData& data, int32_t level, bool applyInternalCap) {
    level = std::max(level, 0);
    if (applyInternalCap && data.m_levelCap.IsInternalCap() && level > data.m_levelCap.maxLevel)
        level = data.m_levelCap.maxLevel;
    const UpgradeValue& value = data.m_value;
    if (!value.manualEntry.empty()) return ManualEntry(value.manualEntry, level);
    if (value.exponential) return value.initialValue * PowFloat(value.increaseValue, level);
    if (value.quadratic)
        return value.initialValue + value.increaseValue * static_cast<float>(int64_t{level} * level);
    return value.initialValue + value.increaseValue * static_cast<float>(level);
}

// At the current level this is the price of the next step up, because Upgrade charges by the level
// it starts from.
int64_t UpgradeManager::GetCost(const std::string& upgradeName, int32_t level) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? CostAtLevel(data->m_cost, ResolveLevel(upgradeName, level)) : 0;
}

float UpgradeManager::GetValue(const std::string& upgradeName, int32_t level) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? ValueAtLevel(*data, ResolveLevel(upgradeName, level), true) : 0.0f;
}

std::string UpgradeManager::Localise(const std::string& key) const {
    if (!m_useLocalisedStrings) return key;
    std::string text = QNCore::Tessam::GetLocalisedText(key);
    // A key the texts lack shows as itself rather than as nothing.
    return text.empty() ? key : text;
}

std::string UpgradeManager::GetCostFormatted(const std::string& upgradeName, int32_t level,
                                             const std::string& numberFormat) const {
    const UpgradeData* data = Data(upgradeName);
    if (!data) return {};
    const std::string amount = CoinUtils::FormatPattern(
        GetCost(upgradeName, level), numberFormat.empty() ? CoinUtils::STRING_FORMAT : numberFormat);
    return QNCore::Utils::FormatComposite(Localise(data->m_costFormat), {amount});
}

std::string UpgradeManager::GetValueFormatted(const std::string& upgradeName, int32_t level) const {
    const UpgradeData* data = Data(upgradeName);
    if (!data) return {};
    // The cap is left out here, so the text keeps rising with each level after GetValue has
    // stopped.
    const float value = ValueAtLevel(*data, ResolveLevel(upgradeName, level), false);
    return QNCore::Utils::FormatComposite(Localise(data->m_benefitFormat), {FloatText(value)});
}

std::string UpgradeManager::GetValueFormatted(const std::string& upgradeName, int32_t level, float scale,
                                              const std::string& numberFormat) const {
    const UpgradeData* data = Data(upgradeName);
    if (!data) return {};
    const double value = static_cast<double>(ValueAtLevel(*data, ResolveLevel(upgradeName, level), false)) *
                         static_cast<double>(scale);
    // NaN and infinity have no integer to convert to, so they are written as 0. Halves round away
    // from zero: 2.5 becomes 3.
    const double rounded = std::isfinite(value) ? std::round(value) : 0.0;
    const std::string amount = CoinUtils::FormatPattern(static_cast<int64_t>(rounded), numberFormat);
    return QNCore::Utils::FormatComposite(Localise(data->m_benefitFormat), {amount});
}

std::string UpgradeManager::GetName(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? Localise(data->m_name) : std::string();
}

// An internal cap never counts as reached here. The comparison is >= because a saved level can lie
// above a maximum that newer settings have lowered.
bool UpgradeManager::IsAtLevelCap(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data && data->m_levelCap.IsVisibleCap() && GetLevel(upgradeName) >= data->m_levelCap.maxLevel;
}

std::string UpgradeManager::GetCostAdLocation(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? data->m_cost.videoRewardAdLocation : std::string();
}

// An unknown upgrade gives -1, which keeps it apart from a configured 0.
int32_t UpgradeManager::GetCantAffordVideoRewardTarget(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? data->m_cost.numberOfUpgradesUnaffordableBeforeFreeOffer : -1;
}

bool UpgradeManager::GetAdPersists(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data && data->m_cost.adPersistsWhenIgnored;
}

int32_t UpgradeManager::GetGamesPlayedThisBootForVideoReward(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? data->m_cost.gamesPlayedThisBootBeforeAdsOffered : 0;
}

int32_t UpgradeManager::GetAttemptsWhilstAvailableBeforeUpgradeHint(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data ? data->m_cost.attemptsWhilstAvailableBeforeUpgradeHint : -1;
}

bool UpgradeManager::GetFreeUpgradeAfterUpgrading(const std::string& upgradeName) const {
    const UpgradeData* data = Data(upgradeName);
    return data && data->m_freeUpgradeAfterUpgrading;
}

// Neither the balance nor the cap is checked here; a caller that has to stop at the cap must ask
// IsAtLevelCap first.
void UpgradeManager::Upgrade(const std::string& upgradeName, bool videoReward) {
    const size_t* index = IndexOf(upgradeName);
    if (!index) return;
    // Read before the level rises, otherwise the event would report the price of the following
    // step.
    const int64_t cost = GetCost(upgradeName);
    int32_t& level = m_upgradeLevel[*index];
    // The sum is made in 64 bits and clamped, so a level at the 32-bit maximum stays there instead
    // of wrapping to a negative one. The reference writes straight into m_upgradeLevel, so
    // subscribers already read the new level.
    level = skid::Saturating::ToInt32(int64_t{level} + 1);
    QNCore::Tessam::SetInt(UPGRADE_LEVEL_KEY, level, SubKey(upgradeName));
    // The coins for this level are already on the disk; the level goes straight after them.
    QNCore::Tessam::Save();
    UpgradeUpgraded.Raise(upgradeName);

    std::string id = upgradeName;
    // The analytics id is lower case with underscores: "Upgrade.Speed" becomes "upgrade_speed".
    // The lambda takes unsigned char because tolower is undefined for negative char values.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return c == '.' ? '_' : static_cast<char>(std::tolower(c)); });
    QNCore::AnalyticsParams params;
    params.Set(QNCore::AnalyticsNames::Params::UPGRADE_ID, id);
    params.Set(QNCore::AnalyticsNames::Params::UPGRADE_COST, cost);
    params.Set(QNCore::AnalyticsNames::Params::UPGRADE_LEVEL, level);
    params.Set(QNCore::AnalyticsNames::Params::UPGRADE_REWARD_USED, videoReward);
    QNCore::Tessam::SendEvent(UPGRADE_PRESSED_EVENT, params);
}

}  // namespace QNGameplay
