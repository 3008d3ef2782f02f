/*
 * Names the save entries that belong to the game, in two buckets, and adds those buckets to the
 * save manager's list. The delegate is passed to SaveDataManager::Initialise, and the manager's
 * vector then owns the buckets it created.
 */
#pragma once

#include "core/savedata/BucketBase.h"
#include "core/savedata/SaveDataManager.h"

namespace QNGameplay {

// The game's own save buckets, appended after the framework's. Entry names and keys must stay as
// they are so stored progress keeps loading.
struct BucketGameplaySubmodule : QNCore::SaveData::KeyListBucket {
    // The keys must match the constants the owning classes use, such as "while_away_time_stamp" in
    // OfflineEarningsClock, for their entries to land in this bucket.
    BucketGameplaySubmodule()
        : KeyListBucket(
              "BUCKET_GAMEPLAYSUBMODULE",
              {"simple_bank_money", "progress_manager_level", "progress_manager_stage",
               "upgrade_manager_upgrade", "while_away_time_stamp", "upgrade_purchased",
               "upgrade_unafford_cost", "unlocked_items", "current_cosmetic", "prize_box_keys",
               "prize_box_current_index", "double_button_ignore_count", "visits_to_prize_box_screen",
               "cosmetic_unlock_index", "visits_to_prize_box_screen_no_cosmetic", "upgrade_afford_cost",
               "simple_bank_held_reward"}) {}
};

struct BucketGameplay : QNCore::SaveData::KeyListBucket {
    BucketGameplay()
        : KeyListBucket("BUCKET_GAMEPLAY", {"games_between_unlocks", "track_index", "ai_difficulty",
                                            "score_manager_best_score", "ai_difficulty_next_level"}) {}
};

class ProjectSaveDataInterface : public QNCore::SaveData::SaveDataManager::IDelegate {
public:
    // Appends only, leaving the buckets already in the vector in place, so BucketGameplaySubmodule
    // comes right before BucketGameplay.
    void CreateProjectBuckets(
        std::vector<std::unique_ptr<QNCore::SaveData::BucketBase>>& bucketsToAdd) override {
        bucketsToAdd.push_back(std::make_unique<BucketGameplaySubmodule>());
        bucketsToAdd.push_back(std::make_unique<BucketGameplay>());
    }
};

}  // namespace QNGameplay
