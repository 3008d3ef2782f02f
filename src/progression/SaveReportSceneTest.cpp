/*
 * Checks that the save log lines match what really reached the disk, and that their text reads
 * back. The scene test fills the store, makes one save fail and lets the next succeed, then
 * compares the parsed "durable" line with the progress read from disk. The plain test runs Text
 * and Parse against each other.
 */
#include "progression/SaveReport.h"

#include "platform/log/Log.h"
#include "platform/storage/StorageFaults.h"
#include "progression/SimpleBank.h"
#include "progression/UnlockManager.h"
#include "support/ProgressionTestScene.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

class SaveReportTest : public testing::ProgressionTestScene {
protected:
    SaveReport m_report;  // made after the engine, as the session makes it
};

// What a crash test relies on: a "durable" line only for a save whose flush returned, with the
// progress that a later start reads back.
TEST_F(SaveReportTest, ADurableLineNamesExactlyWhatTheNextStartReads) {
    TrackManager::SetIndex(2);
    m_saveData->SetLong(SimpleBank::SIMPLE_BANK_MONEY_KEY, {}, 40);
    m_saveData->SetLong(SimpleBank::HELD_REWARD_KEY, {}, 15);
    m_saveData->SetList<std::string>(UnlockManager::UNLOCKED_ITEMS_KEY, {}, {"car_01", "car_02"});

    // With the disk full, the save announces that it is writing but must never report itself
    // durable.
    skid::StorageFaults::FillDisk();
    {
        skid::LogCapture log;
        EXPECT_FALSE(m_saveData->Save());
        EXPECT_TRUE(log.Contains(SaveReport::WRITING));
        EXPECT_FALSE(log.Contains(SaveReport::DURABLE)) << "nothing reached the disk";
    }
    skid::StorageFaults::Clear();

    // A new capture, so a "durable" line found below can only come from the second save.
    skid::LogCapture log;
    ASSERT_TRUE(m_saveData->Save());
    std::optional<SaveProgress> durable;
    for (const auto& line : log.Lines())
        if (line.find(SaveReport::DURABLE) != std::string::npos) durable = SaveProgress::Parse(line);
    ASSERT_TRUE(durable);
    // Index 2 shows as level 3, and the balance of 40 plus the held 15 makes 55 coins.
    EXPECT_EQ(*durable, (SaveProgress{3, 55, {"car_01", "car_02"}}));
    EXPECT_EQ(OnDisk([](const auto& saveData) { return SaveProgress::Read(saveData); }), *durable);
}

TEST(SaveProgress, TextReadsBackAndAnythingElseIsNone) {
    const SaveProgress cases[] = {
        {1, 0, {}}, {12, 9'223'372'036'854'775'807, {"car_01"}}, {4, 7, {"a", "b", "c"}}};
    // The prefix stands for the logger's own text: Parse has to find the progress in the middle of
    // a line. The cases include no cars and the largest coin count.
    for (const auto& progress : cases)
        EXPECT_EQ(SaveProgress::Parse("[info] save durable " + progress.Text()), progress) << progress.Text();
    // The first line has a level but no coins, the second a level that is no number, and the last
    // no marker at all.
    for (const char* line : {"race level=1 track=track_01", "save durable level=x coins=1 cars=", ""})
        EXPECT_FALSE(SaveProgress::Parse(line)) << line;
}

}  // namespace
}  // namespace QNGameplay
