/*
 * Runs the bank on the fixture's saved data and checks three views of each change: the balance in
 * memory, the balance on the disk and the values announced. A saved balance is seeded before the
 * first call to Instance, because that call creates the bank and loads it. The fixture subscribes
 * earlier still, so the announcement made on loading is heard too.
 */
#include "progression/SimpleBank.h"

#include "platform/log/Log.h"
#include "platform/storage/StorageFaults.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace QNGameplay {
namespace {

class SimpleBankTest : public testing::ProgressionTestScene {
protected:
    SimpleBankTest() {
        m_changes =
            SimpleBank::MoneyValueChanged.Subscribe([this](int64_t money) { m_seen.push_back(money); });
    }
    // The default of -1 tells a missing entry apart from a saved balance of 0.
    int64_t BalanceOnDisk() {
        return OnDisk([](QNCore::SaveData::SaveDataManager& data) {
            return data.GetLong(SimpleBank::SIMPLE_BANK_MONEY_KEY, {}, -1);
        });
    }

    std::vector<int64_t> m_seen;
    skid::Connection m_changes;
};

TEST_F(SimpleBankTest, EveryChangeReachesTheDiskAndIsAnnounced) {
    m_saveData->SetLong(SimpleBank::SIMPLE_BANK_MONEY_KEY, {}, 40);
    SimpleBank* bank = SimpleBank::Instance();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Money(), 40);

    bank->AddMoney(60);
    EXPECT_EQ(BalanceOnDisk(), 100) << "a process killed after a payment keeps it";
    EXPECT_TRUE(bank->Purchase(100)) << "exactly the balance";
    EXPECT_EQ(bank->Money(), 0);
    EXPECT_EQ(BalanceOnDisk(), 0) << "and after a purchase";
    bank->AddMoney(0);
    bank->OverrideMoney(7);
    // 40 comes from loading, 100 from 40 + 60, the first 0 from the purchase, the second from
    // adding 0, and 7 from the override.
    EXPECT_EQ(m_seen, (std::vector<int64_t>{40, 100, 0, 0, 7}));
}

TEST_F(SimpleBankTest, APurchaseTheBalanceCannotCoverOrANegativeCostChangesNothing) {
    SimpleBank* bank = SimpleBank::Instance();
    bank->AddMoney(50);
    // Forgets the announcements made so far, so the empty list below shows that a refused purchase
    // announces nothing.
    m_seen.clear();
    EXPECT_FALSE(bank->Purchase(51));
    EXPECT_FALSE(bank->Purchase(-20)) << "a purchase never pays the player";
    EXPECT_EQ(bank->Money(), 50);
    EXPECT_TRUE(m_seen.empty());
    EXPECT_TRUE(bank->CanAfford(50));
    EXPECT_FALSE(bank->CanAfford(51));
}

TEST_F(SimpleBankTest, ANegativeSavedBalanceReadsAsNothingWithOneLine) {
    m_saveData->SetLong(SimpleBank::SIMPLE_BANK_MONEY_KEY, {}, -300);
    // Capturing starts before the first call to Instance, since the line is logged while the
    // balance loads.
    skid::LogCapture log;
    SimpleBank* bank = SimpleBank::Instance();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->Money(), 0);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains(SimpleBank::SIMPLE_BANK_MONEY_KEY));
}

// A full disk: the game plays on with the balance it holds, the log says so once, and the first
// payment after the disk has room saves the whole balance.
TEST_F(SimpleBankTest, ABalanceTheDiskCannotTakePlaysOnFromMemoryAndTheNextSaveKeepsIt) {
    SimpleBank* bank = SimpleBank::Instance();
    bank->AddMoney(10);
    skid::StorageFaults::FillDisk();
    skid::LogCapture log;
    bank->AddMoney(20);
    bank->AddMoney(30);
    EXPECT_EQ(bank->Money(), 60);
    EXPECT_TRUE(bank->Purchase(5)) << "the balance in memory pays";
    // Three changes could not be saved (20, 30 and the purchase), yet only the first adds a line.
    EXPECT_EQ(log.Lines().size(), 1u);
    skid::StorageFaults::Clear();
    // The disk still has the 10 from before it filled up. The next save writes the whole balance,
    // not just the last change: 10 + 20 + 30 - 5 + 1 = 56.
    EXPECT_EQ(BalanceOnDisk(), 10);
    bank->AddMoney(1);
    EXPECT_EQ(BalanceOnDisk(), 56);
}

TEST_F(SimpleBankTest, ABalanceAtTheEndOfTheRangeHoldsThere) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    SimpleBank* bank = SimpleBank::Instance();
    bank->OverrideMoney(MAX - 5);
    // The true sum would be 5 past the end of the range.
    bank->AddMoney(10);
    EXPECT_EQ(bank->Money(), MAX);
    EXPECT_TRUE(bank->Purchase(MAX));
    EXPECT_EQ(bank->Money(), 0);
}

}  // namespace
}  // namespace QNGameplay
