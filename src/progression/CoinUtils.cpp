/*
 * Works out the race reward and writes coin amounts as text. The reward is a settings figure for
 * place and track, rounded up, plus the crate coins gathered during the race, and held between 0
 * and the 32-bit maximum. Reading it does not clear the crate coins.
 */
#include "progression/CoinUtils.h"

#include "core/Tessam.h"
#include "core/utils/NumberText.h"
#include "platform/math/Saturating.h"
#include "settings/GameSettings.h"
#include "track/TrackManager.h"

#include <cmath>

namespace QNGameplay {
namespace {

std::string WithPrefix(std::string digits, bool prefix) {
    return prefix ? CoinUtils::STRING_PREFIX + digits : digits;
}

}  // namespace

void CoinUtils::AddToCachedCoins(int32_t coins) {
    // Summed in 64 bits, so the addition cannot overflow before it is clamped.
    s_cachedCoins = skid::Saturating::ToInt32(int64_t{s_cachedCoins} + coins);
}

int32_t CoinUtils::GetCoinsForFinishingInPos(int32_t position) {
    if (position < 1) return 0;
    // Stands in when any level of the settings is missing, so one formula serves both cases.
    QNSettings::LevelFinishedSettings defaults;
    const QNSettings::LevelFinishedSettings* finished = &defaults;
    // Held to the end: `finished` points into it.
    const auto settings = QNCore::Tessam::GetGameSettings();
    if (settings && settings->gameplaySettings && settings->gameplaySettings->levelFinishedSettings)
        finished = settings->gameplaySettings->levelFinishedSettings.get();

    // Single-precision, as the designers' figures were worked out.
    const float trackIndex = static_cast<float>(TrackManager::GetIndex());
    // The place divides the bonus and the track index scales it, so track 0 pays every place the
    // same. With an award of 20 and multipliers of 3 and 2, second place on track 5 gets 20 + 1.5
    // * 10 = 35.
    const float award =
        finished->standardCoinAward + (finished->coinPodiumMultiplier / static_cast<float>(position)) *
                                          (finished->coinLevelMultiplier * trackIndex);
    const int64_t reward = skid::Saturating::Add(skid::Saturating::Truncate(std::ceil(award)), s_cachedCoins);
    // A settings slip that makes the sum negative must not take coins from the player.
    return skid::Saturating::ToInt32(reward < 0 ? 0 : reward);
}

std::string CoinUtils::Format(int64_t amount, bool prefix) {
    return WithPrefix(QNCore::Utils::FormatThousands(amount), prefix);
}

std::string CoinUtils::Format(int32_t amount, bool prefix) {
    return WithPrefix(QNCore::Utils::FormatThousands(amount), prefix);
}

std::string CoinUtils::Format(float amount, bool prefix) {
    return WithPrefix(QNCore::Utils::FormatThousands(static_cast<double>(amount)), prefix);
}

std::string CoinUtils::Format(double amount, bool prefix) {
    return WithPrefix(QNCore::Utils::FormatThousands(amount), prefix);
}

std::string CoinUtils::FormatPattern(int64_t amount, const std::string& pattern) {
    // Only the comma counts; the rest of the pattern is ignored and no coin sign is added.
    if (pattern.find(',') == std::string::npos) return std::to_string(amount);
    return QNCore::Utils::FormatThousands(amount);
}

}  // namespace QNGameplay
