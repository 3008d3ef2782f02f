/*
 * Checks the reward formula against the settings in use, then its limits, then the coin text. The
 * track index and the crate coins are static, so a reward test sets those its result depends on.
 */
#include "progression/CoinUtils.h"

#include "support/ProgressionTestScene.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <limits>

namespace QNGameplay {
namespace {

class CoinUtilsTest : public testing::ProgressionTestScene {};

TEST_F(CoinUtilsTest, TheShippedSettingsPayByPlaceAndTrackWithTheRacesCrateCoins) {
    // The bonus shrinks with the place and grows with the track: on track 5 first place earns 30
    // over the base of 20, second 15 and third 10. Track 0 has no bonus, so first and sixth are
    // paid alike.
    const struct {
        int32_t trackIndex, position, crateCoins, want;
    } cases[] = {
        {5, 1, 0, 50},
        {5, 2, 0, 35},
        {5, 3, 0, 30},
        {5, 4, 0, 28},  // 20 + 3/4 * 10 = 27.5, up to 28
        {0, 1, 0, 20},
        {0, 6, 0, 20},
        {1, 1, 0, 26},
        {5, 1, 12, 62},
        // A reward needs a place: none below first, crate coins included.
        {5, 0, 12, 0},
        {5, -1, 0, 0},
    };
    for (auto c : cases) {
        // Both are set for every case, or the values of the case before would carry over.
        TrackManager::SetIndex(c.trackIndex);
        CoinUtils::SetCachedCoins(c.crateCoins);
        EXPECT_EQ(CoinUtils::GetCoinsForFinishingInPos(c.position), c.want)
            << "track " << c.trackIndex << ", place " << c.position << ", crates " << c.crateCoins;
    }
}

TEST_F(CoinUtilsTest, WithoutSettingsOnlyTheCrateCoinsArePaid) {
    // With no gameplay section the default figures apply, and they add nothing even on track 4,
    // which leaves 7 + 3 = 10.
    m_settings.document = std::make_shared<QNSettings::GameSettings>();
    TrackManager::SetIndex(4);
    CoinUtils::SetCachedCoins(0);
    CoinUtils::AddToCachedCoins(7);
    CoinUtils::AddToCachedCoins(3);
    EXPECT_EQ(CoinUtils::GetCoinsForFinishingInPos(1), 10);
}

TEST_F(CoinUtilsTest, RewardsSaturateAndNeverTakeCoins) {
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    // Far beyond even 64 bits, so the float has to be clamped as it becomes an integer.
    UseSettings(R"({"gameplaySettings": {"levelFinishedSettings": {"standardCoinAward": 1e30}}})");
    EXPECT_EQ(CoinUtils::GetCoinsForFinishingInPos(1), MAX);
    CoinUtils::SetCachedCoins(MAX - 1);
    CoinUtils::AddToCachedCoins(5);
    EXPECT_EQ(CoinUtils::GetCachedCoins(), MAX);
    EXPECT_EQ(CoinUtils::GetCoinsForFinishingInPos(1), MAX);

    UseSettings(R"({"gameplaySettings": {"levelFinishedSettings": {"standardCoinAward": -50}}})");
    // The award of -50 outweighs the 10 crate coins, and the negative sum is paid as 0.
    CoinUtils::SetCachedCoins(10);
    EXPECT_EQ(CoinUtils::GetCoinsForFinishingInPos(1), 0);
}

TEST(CoinUtils, FormatsGroupDigitsWithTheCoinSign) {
    EXPECT_EQ(CoinUtils::Format(int64_t{1234567}, true), "$1,234,567");
    EXPECT_EQ(CoinUtils::Format(int64_t{1234567}, false), "1,234,567");
    EXPECT_EQ(CoinUtils::Format(int32_t{0}), "$0");
    EXPECT_EQ(CoinUtils::Format(int32_t{-1000}, false), "-1,000");
    // Rounding up carries into a new group of digits.
    EXPECT_EQ(CoinUtils::Format(999.5f), "$1,000");
    EXPECT_EQ(CoinUtils::Format(12345.4, false), "12,345");
    // A double cannot hold this value exactly, so the digits show that the integer overload stays
    // in integers.
    EXPECT_EQ(CoinUtils::Format(std::numeric_limits<int64_t>::max(), false), "9,223,372,036,854,775,807");
    EXPECT_EQ(CoinUtils::FormatPattern(1234567, "#,##0"), "1,234,567");
    EXPECT_EQ(CoinUtils::FormatPattern(1234567, "0"), "1234567");
}

}  // namespace
}  // namespace QNGameplay
