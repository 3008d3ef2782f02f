/*
 * Initialises a save manager with the game's delegate and checks the order of the buckets and
 * which bucket each key belongs to.
 */
#include "progression/ProjectSaveDataInterface.h"

#include "platform/storage/PreferenceStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace QNGameplay {
namespace {

TEST(ProjectSaveDataInterface, TheGamesBucketsFollowTheFrameworksAndOwnTheirKeys) {
    skid::testing::TempDir dir;
    skid::PreferenceStore store(dir.File("prefs.db"));
    ProjectSaveDataInterface project;
    QNCore::SaveData::SaveDataManager manager(store);
    ASSERT_TRUE(manager.Initialise(&project));
    const auto& buckets = manager.Buckets();
    // The game adds two buckets at the end, at 9 and 10, after the nine at 0 to 8.
    ASSERT_EQ(buckets.size(), 11u);
    EXPECT_EQ(buckets[0]->GetBucketKey(), "BUCKET_DEVICE");
    EXPECT_EQ(buckets[9]->GetBucketKey(), "BUCKET_GAMEPLAYSUBMODULE");
    EXPECT_EQ(buckets[10]->GetBucketKey(), "BUCKET_GAMEPLAY");
    // A write marks only the bucket that owns its key, so the device bucket must stay unmarked.
    manager.SetInt("track_index", QNCore::SaveData::SubKey(), 4);
    manager.SetLong("simple_bank_money", QNCore::SaveData::SubKey(), 12);
    EXPECT_TRUE(buckets[10]->NeedsSaveToDisk());
    EXPECT_TRUE(buckets[9]->NeedsSaveToDisk());
    EXPECT_FALSE(buckets[0]->NeedsSaveToDisk());
}

}  // namespace
}  // namespace QNGameplay
