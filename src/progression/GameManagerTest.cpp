/*
 * Checks GameManager's screen choice and its plain preference records through the static methods
 * alone, so no scene or manager instance is needed. The fixture points the shared static store at
 * a file in a temporary directory, and the tests read the entries back from that store directly.
 */
#include "progression/GameManager.h"

#include "platform/storage/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(GameManager, ALaunchGoesStraightIntoTheRaceOnlyBeforeTheFirstWin) {
    EXPECT_EQ(GameManager::LaunchScreen(0), UI::ScreenID::GAMEPLAY_SCREEN);
    for (int32_t index : {1, 2, 57}) EXPECT_EQ(GameManager::LaunchScreen(index), UI::ScreenID::START_SCREEN);
}

class GameManagerRecordsTest : public ::testing::Test {
protected:
    GameManagerRecordsTest() { GameManager::SetPreferenceStore(&m_store); }
    // The pointer is static and would outlive m_store, so it is cleared before the store is
    // destroyed.
    ~GameManagerRecordsTest() override { GameManager::SetPreferenceStore(nullptr); }
    skid::testing::TempDir m_dir;
    skid::PreferenceStore m_store{m_dir.File("prefs.db")};
};

// The steps build on each other: 4 raises the stored 2 to 5, 1 and a second 4 leave it, and 5
// equals the stored value and gives 6. INT32_MAX is then held, and INT32_MAX - 1 is below it.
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
    // Two resets count two boots, while the repeat count goes from 4 back to 0.
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_BOOT_COUNT_KEY, -1), 2);
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_REPEAT_COUNT_KEY, -1), 0);

    m_store.SetInt(GameManager::FTUE_BOOT_COUNT_KEY, INT32_MAX);
    GameManager::OnFTUEColdReset();
    EXPECT_EQ(m_store.GetInt(GameManager::FTUE_BOOT_COUNT_KEY, -1), INT32_MAX) << "held at the limit";
}

}  // namespace
}  // namespace QNGameplay
