#include "progression/GameManager.h"

#include "platform/storage/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>

namespace QNGameplay {
namespace {

TEST(GameManager, LerpCurvesInterpolateAndHoldTheirEndValues) {
    constexpr std::array<float, 4> levels = {0, 6, 20, 1000};
    constexpr std::array<float, 4> topSpeed = {90, 110, 140, 160};
    constexpr std::array<float, 4> opponentRatio = {0.5f, 0.7f, 0.8f, 0.9f};
    const struct {
        std::span<const float> values;
        float level;
        float want;
    } cases[] = {
        {topSpeed, 0, 90},           {topSpeed, 3, 100},          {topSpeed, 6, 110},
        {topSpeed, 19.5f, 138.93f},  {topSpeed, 999, 159.98f},    {topSpeed, 1000, 160},
        {topSpeed, 5000, 160},       {topSpeed, -1, 90},          {opponentRatio, 1000, 0.9f},
        {opponentRatio, 1e9f, 0.9f}, {opponentRatio, -100, 0.5f},
    };
    for (auto c : cases)
        EXPECT_NEAR(GameManager::EvaluateLerpCurve(levels, c.values, c.level), c.want, 0.005f) << c.level;

    constexpr std::array<float, 1> single = {7};
    EXPECT_EQ(GameManager::EvaluateLerpCurve(single, single, 100), 7);
    EXPECT_EQ(GameManager::EvaluateLerpCurve(levels, single, 3), 0);
    EXPECT_EQ(GameManager::EvaluateLerpCurve({}, {}, 3), 0);
}

TEST(GameManager, ALaunchGoesStraightIntoTheRaceOnlyBeforeTheFirstWin) {
    EXPECT_EQ(GameManager::LaunchScreen(0), UI::ScreenID::GAMEPLAY_SCREEN);
    for (int32_t index : {1, 2, 57}) EXPECT_EQ(GameManager::LaunchScreen(index), UI::ScreenID::START_SCREEN);
}

class GameManagerRecordsTest : public ::testing::Test {
protected:
    GameManagerRecordsTest() { GameManager::SetPreferenceStore(&m_store); }
    ~GameManagerRecordsTest() override { GameManager::SetPreferenceStore(nullptr); }
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
};

TEST_F(GameManagerRecordsTest, CompletedLevelsKeepTheHighest) {
    m_store.SetInt(GameManager::LEVEL_COMPLETED_KEY, 2);
    const struct {
        int32_t finished;
        int32_t want;
    } steps[] = {{4, 5}, {1, 5}, {4, 5}, {5, 6}, {INT32_MAX, INT32_MAX}, {INT32_MAX - 1, INT32_MAX}};
    for (auto s : steps) {
        GameManager::CompleteLevel(s.finished);
        EXPECT_EQ(m_store.GetInt(GameManager::LEVEL_COMPLETED_KEY, -1), s.want) << s.finished;
    }
}

TEST_F(GameManagerRecordsTest, LevelResultsAndBootCountsArePlainEntries) {
    GameManager::SetLevelResult(12, 3);
    GameManager::SetLevelResult(12, 1);
    EXPECT_EQ(m_store.GetInt("LevelResult12", -1), 1);

    m_store.SetInt(GameManager::FTUE_REPEAT_COUNT_KEY, 4);
    GameManager::OnFTUEColdReset();
    GameManager::OnFTUEColdReset();
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_BOOT_COUNT_KEY, -1), 2);
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_REPEAT_COUNT_KEY, -1), 0);

    m_store.SetInt(GameManager::FTUE_BOOT_COUNT_KEY, INT32_MAX);
    GameManager::OnFTUEColdReset();
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_BOOT_COUNT_KEY, -1), INT32_MAX) << "held at the limit";
}

}  // namespace
}  // namespace QNGameplay
