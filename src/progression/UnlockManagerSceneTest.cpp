/*
 * Checks unlocking, equipping and removing through the events raised and the list kept, then loads
 * the saved record into a second manager to show that the changes were written. The events are
 * static, so the fixture's subscriptions hear every instance.
 */
#include "progression/UnlockManager.h"

#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

using Ids = std::vector<std::string>;

class UnlockManagerTest : public testing::ProgressionTestScene {
protected:
    UnlockManagerTest() {
        m_onUnlocked = UnlockManager::CosmeticUnlocked.Subscribe(
            [this](const std::string& id) { m_heard.push_back("unlocked " + id); });
        m_onEquipped = UnlockManager::CosmeticEquipped.Subscribe(
            [this](const std::string& id) { m_heard.push_back("equipped " + id); });
    }
    // Both events write to this one list, so the order between them can be checked too.
    Ids m_heard;
    skid::Connection m_onUnlocked, m_onEquipped;
};

TEST_F(UnlockManagerTest, OnlyNewItemsAreUnlockedAndOnlyOwnedOnesEquipped) {
    UnlockManager items;
    items.ConfigureSystem("red");
    // Three calls that must do nothing: an empty identifier, an item already owned, and equipping
    // one that is not owned.
    items.UnlockItemWithClientID("", true);
    items.UnlockItemWithClientID("red", true);
    items.Equip("blue");
    EXPECT_TRUE(m_heard.empty());
    EXPECT_FALSE(items.HasUnlockedItem(""));

    items.UnlockItemWithClientID("blue", false);
    items.UnlockItemWithClientID("green", true);
    items.Equip("blue");
    EXPECT_EQ(m_heard, (Ids{"unlocked blue", "unlocked green", "equipped green", "equipped blue"}));
    EXPECT_EQ(items.GetUnlockedItems(), (Ids{"red", "blue", "green"}));

    // Blue is in use by now, so removing green leaves the current item as it is.
    items.RemoveUnlock("green");
    UnlockManager reloaded;  // another reader of the same record, as after a restart
    reloaded.ConfigureSystem("red");
    EXPECT_EQ(reloaded.GetUnlockedItems(), (Ids{"red", "blue"}));
    EXPECT_EQ(reloaded.GetCurrentCosmetic(), "blue");
    EXPECT_EQ(reloaded.NumberOfCosmeticsUnlocked(), 2);
}

}  // namespace
}  // namespace QNGameplay
