#pragma once

#include <cstdint>
#include <string>
#include "platform/engine/StaticResets.h"

namespace QNGameplay {

// The coins of a race: the reward for a finishing place, the crate coins collected on the way
// (paid with the reward), and the coin text.
class CoinUtils {
public:
    static constexpr const char* STRING_FORMAT = "#,##0";
    static constexpr const char* STRING_PREFIX = "$";

    // The race controller sets them to 0 when a race starts; crates add to them.
    static void SetCachedCoins(int32_t coins) { s_cachedCoins = coins; }
    // Saturates at the ends of the 32-bit range.
    static void AddToCachedCoins(int32_t coins);
    static int32_t GetCachedCoins() { return s_cachedCoins; }

    // The reward for finishing at `position` (1 for first) on the current track, the race's crate
    // coins included. No position below 1 earns anything.
    static int32_t GetCoinsForFinishingInPos(int32_t position);

    // "#,##0", with the coin sign before it when `prefix` is set: 1234567 reads "$1,234,567".
    static std::string Format(int64_t amount, bool prefix = true);
    static std::string Format(int32_t amount, bool prefix = true);
    // Fractions round half away from zero.
    static std::string Format(float amount, bool prefix = true);
    static std::string Format(double amount, bool prefix = true);
    // A designer's number pattern: with a ',' in it the digits are grouped in threes ("#,##0"),
    // without one they are plain ("0").
    static std::string FormatPattern(int64_t amount, const std::string& pattern);

private:
    static inline int32_t s_cachedCoins = 0;
    static void ResetStatics() { s_cachedCoins = 0; }
    static inline const bool s_resetRegistered = skid::StaticResets::Register("CoinUtils", &ResetStatics);
};

}  // namespace QNGameplay
