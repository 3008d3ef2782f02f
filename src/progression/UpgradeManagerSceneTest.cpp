/*
 * Checks the upgrade arithmetic and the manager around it, from the inside out. The first tests
 * call the static CostAtLevel and ValueAtLevel with hand-made structs and need no scene. The
 * fixture tests then feed a JSON settings entry through Register and UpdateUpgrade, and look at
 * levels, texts, the save on disk and the analytics events. The last two run a GameManager for one
 * frame, so that the upgrades are set up as in the game, and check the balance of the shipped
 * settings and the arrival of new ones.
 */
#include "progression/UpgradeManager.h"

#include "gameplay/UpgradeNames.h"
#include "progression/GameManager.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "support/ProgressionTestScene.h"
#include "track/TrackManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

constexpr const char* UPGRADE = "Upgrade.Test";

// Lists the prices from level 0 up to levels - 1, so the first number in each expected table is
// the price at level 0.
std::vector<int64_t> Costs(const UpgradeCost& cost, int levels) {
    std::vector<int64_t> costs;
    for (int level = 0; level < levels; ++level) costs.push_back(UpgradeManager::CostAtLevel(cost, level));
    return costs;
}

TEST(UpgradeManager, CostTablesFollowEachFormula) {
    const auto linear = [](int64_t initial, float increase) {
        return UpgradeCost{.initialValue = initial, .increaseValue = increase};
    };
    EXPECT_EQ(Costs(linear(100, 2.5f), 4), (std::vector<int64_t>{100, 102, 104, 106})) << "2.5 rounds to 2";
    EXPECT_EQ(Costs(linear(100, 3.5f), 3), (std::vector<int64_t>{100, 104, 108})) << "3.5 rounds to 4";
    // Level 3 is 100 times 3.375, or 337.5, and the fraction is dropped.
    EXPECT_EQ(Costs(UpgradeCost{.exponential = true, .initialValue = 100, .increaseValue = 1.5f}, 4),
              (std::vector<int64_t>{100, 150, 225, 337}));
    EXPECT_EQ(
        Costs(UpgradeCost{.exponential = true, .quadratic = true, .initialValue = 100, .increaseValue = 2.0f},
              3),
        (std::vector<int64_t>{100, 200, 400}))
        << "exponential wins over quadratic";
    // The increase multiplies the squared level: 10 + 2.5 is 12.5, cut to 12, then 10 + 2.5 * 4 is
    // 20, and 10 + 2.5 * 9 is 32.5, cut to 32.
    EXPECT_EQ(Costs(UpgradeCost{.quadratic = true, .initialValue = 10, .increaseValue = 2.5f}, 4),
              (std::vector<int64_t>{10, 12, 20, 32}));
    EXPECT_EQ(
        Costs(UpgradeCost{.exponential = true, .initialValue = 100, .manualEntry = {5.9f, 7.0f, 9.0f}}, 5),
        (std::vector<int64_t>{5, 7, 9, 9, 9}))
        << "a manual table overrides the formula and its last entry holds";
}

TEST(UpgradeManager, CostsSaturateAndAreNeverNegative) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    // A million times 10 to the 40th is far past 64 bits, so the truncation itself has to hold at
    // the maximum.
    EXPECT_EQ(UpgradeManager::CostAtLevel(
                  {.exponential = true, .initialValue = 1000000, .increaseValue = 10.0f}, 40),
              MAX);
    // Here the product, 1e9 times 1000, still fits; it is the addition to MAX - 10 that has to
    // saturate.
    EXPECT_EQ(UpgradeManager::CostAtLevel({.initialValue = MAX - 10, .increaseValue = 1e9f}, 1000), MAX);
    // The sums are -50 + 20 = -30 and 100 - 150 = -50; both are raised to 0.
    EXPECT_EQ(UpgradeManager::CostAtLevel({.initialValue = -50, .increaseValue = 10.0f}, 2), 0);
    EXPECT_EQ(UpgradeManager::CostAtLevel({.initialValue = 100, .increaseValue = -30.0f}, 5), 0);
}

// The flags pile up on one definition, so each step also proves precedence: linear 2 + 3 * 4 = 14,
// quadratic 2 + 3 * 16 = 50, exponential 2 * 81 = 162, and lastly the table, whose final entry
// serves level 9.
TEST(UpgradeManager, ValueTablesFollowEachFormulaAndTheInternalCapHoldsOnlyWhenAsked) {
    UpgradeData data;
    data.m_value = {.initialValue = 2.0f, .increaseValue = 3.0f};
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(data, 4, true), 14.0f);
    data.m_value.quadratic = true;
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(data, 4, true), 50.0f);
    data.m_value.exponential = true;
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(data, 4, true), 162.0f);
    data.m_value.manualEntry = {1.0f, 1.5f};
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(data, 9, true), 1.5f);

    UpgradeData capped;
    capped.m_value = {.initialValue = 10.0f, .increaseValue = 1.0f};
    capped.m_levelCap = {.isCapped = true, .cappedInternal = true, .maxLevel = 5};
    // The same level 7 gives 10 + 5 with the cap applied and 10 + 7 without it.
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(capped, 7, true), 15.0f);
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(capped, 7, false), 17.0f);
    capped.m_levelCap.cappedInternal = false;  // a visible cap does not hold the value
    EXPECT_FLOAT_EQ(UpgradeManager::ValueAtLevel(capped, 7, true), 17.0f);
}

class UpgradeManagerTest : public testing::ProgressionTestScene {
protected:
    // Wraps the entry as the speed settings of a whole settings document and keeps that document
    // in m_document. A second call replaces it, so a pointer taken from Entry() earlier must not
    // be used afterwards.
    std::shared_ptr<QNSettings::GameSettings> UpgradeSettings(std::string_view entry) {
        m_document = testing::SettingsFromJson(std::string(R"({"upgrades": {"speedSettings": )") +
                                               std::string(entry) + "}}");
        return m_document;
    }
    // Needs an earlier UpgradeSettings call in the same test, because m_document starts out null.
    // The pointer is owned by the document.
    const QNSettings::UpgradeSettings* Entry() const { return m_document->upgrades->speedSettings.get(); }

    std::shared_ptr<QNSettings::GameSettings> m_document;
};

TEST_F(UpgradeManagerTest, AnInternalCapKeepsLevelsAndPricesRisingButHoldsTheValue) {
    UpgradeSettings(R"({"upgradeName": "Upgrades.Speed.Name", "benefitFormat": "{0} km/h",
        "cost": {"initialValue": 100, "increaseValue": 10},
        "value": {"initialValue": 90, "increaseValue": 1.75},
        "levelCapSettings": {"isCapped": true, "cappedInternal": true, "maxLevel": 5}})");
    // The level has to be in the save before Register, which is where the manager reads it; the
    // default level 0 then plays no part.
    m_saveData->SetInt(UpgradeManager::UPGRADE_LEVEL_KEY, QNCore::SaveData::SubKey(UPGRADE), 7);
    UpgradeManager* upgrades = UpgradeManager::Instance();
    upgrades->Register(UPGRADE, Entry(), 0);

    EXPECT_EQ(upgrades->GetLevel(UPGRADE), 7);
    // The price ignores the cap: 100 + 10 * 7 = 170. The value stops at level 5 with 90 + 1.75 * 5
    // = 98.75, while the text goes on to 90 + 1.75 * 7 = 102.25.
    EXPECT_EQ(upgrades->GetCost(UPGRADE), 170) << "the level-7 price";
    EXPECT_FLOAT_EQ(upgrades->GetValue(UPGRADE), 98.75f) << "the level-5 value";
    EXPECT_EQ(upgrades->GetValueFormatted(UPGRADE), "102.25 km/h") << "the text shows the level-7 value";
    EXPECT_FALSE(upgrades->IsAtLevelCap(UPGRADE));
    EXPECT_EQ(upgrades->GetCostFormatted(UPGRADE, 3), "$130") << "the default cost format";
    // The key itself comes back as the name, since no translated text takes its place.
    EXPECT_EQ(upgrades->GetName(UPGRADE), "Upgrades.Speed.Name");
}

TEST_F(UpgradeManagerTest, AnUpgradeIsSavedAnnouncedAndReported) {
    UpgradeSettings(R"({"cost": {"exponential": true, "initialValue": 100, "increaseValue": 1.5}})");
    UpgradeManager* upgrades = UpgradeManager::Instance();
    upgrades->Register(UpgradeNames::UPGRADE_SPEED, Entry(), 0);
    std::vector<std::string> announced;
    skid::Connection onUpgraded = UpgradeManager::UpgradeUpgraded.Subscribe(
        [&](const std::string& name) { announced.push_back(name); });

    upgrades->Upgrade(UpgradeNames::UPGRADE_SPEED, false);
    upgrades->Upgrade(UpgradeNames::UPGRADE_SPEED, true);
    EXPECT_EQ(upgrades->GetLevel(UpgradeNames::UPGRADE_SPEED), 2);
    EXPECT_EQ(announced, (std::vector<std::string>{"Upgrade.Speed", "Upgrade.Speed"}));
    // Reads the level back from the stored save and not from the manager, which shows that Upgrade
    // wrote it out without a separate save call.
    EXPECT_EQ(OnDisk([](QNCore::SaveData::SaveDataManager& data) {
                  return data.GetInt(UpgradeManager::UPGRADE_LEVEL_KEY,
                                     QNCore::SaveData::SubKey("Upgrade.Speed"), 0);
              }),
              2);

    ASSERT_EQ(m_analytics.Events().size(), 2u);
    // The second press starts at level 1, so its price is 100 * 1.5 = 150, while the level
    // reported is the one reached, 2.
    const auto& event = m_analytics.Events()[1];
    EXPECT_EQ(event.name, "upgrade_pressed");
    const QNCore::JsonValue params(event.params);
    EXPECT_EQ(params["upgrade_id"].AsString(), "upgrade_speed");
    EXPECT_EQ(params["upgrade_cost"].AsInt64(0), 150) << "the price of the step taken";
    EXPECT_EQ(params["upgrade_level"].AsInt(0), 2);
    EXPECT_TRUE(params["reward_used"].AsBool(false));
}

TEST_F(UpgradeManagerTest, RegisteringAgainRedefinesAndNewSettingsKeepTheLevel) {
    UpgradeSettings(R"({"cost": {"initialValue": 10, "increaseValue": 5},
        "levelCapSettings": {"isCapped": true, "maxLevel": 2}, "freeUpgradeAfterUpgrading": true})");
    UpgradeManager* upgrades = UpgradeManager::Instance();
    // Nothing is saved yet, so the default of 1 applies. The Upgrade below then saves level 2,
    // which is also the visible cap.
    upgrades->Register(UPGRADE, Entry(), 1);
    EXPECT_EQ(upgrades->GetLevel(UPGRADE), 1) << "the default level of a fresh install";
    EXPECT_FALSE(upgrades->GetFreeUpgradeAfterUpgrading(UPGRADE)) << "only new settings bring the flag";
    upgrades->Upgrade(UPGRADE, false);
    EXPECT_TRUE(upgrades->IsAtLevelCap(UPGRADE));

    // The default of 0 must lose to the saved level 2. Register leaves the free-upgrade flag out,
    // so it takes the UpdateUpgrade after it to bring the flag in.
    upgrades->Register(UPGRADE, Entry(), 0);  // a reloaded scene
    upgrades->UpdateUpgrade(UPGRADE, Entry());
    EXPECT_EQ(upgrades->GetLevel(UPGRADE), 2);
    EXPECT_TRUE(upgrades->GetFreeUpgradeAfterUpgrading(UPGRADE));
    EXPECT_EQ(upgrades->GetCost(UPGRADE, 0), 10);

    UpgradeSettings(R"({"cost": {"initialValue": 40}})");  // no cap any more
    // The definition is replaced as a whole: the old step of 5 goes along with the cap, so level 2
    // costs the bare 40.
    upgrades->UpdateUpgrade(UPGRADE, Entry());
    EXPECT_EQ(upgrades->GetLevel(UPGRADE), 2);
    EXPECT_EQ(upgrades->GetCost(UPGRADE), 40);
    EXPECT_FALSE(upgrades->IsAtLevelCap(UPGRADE));
}

TEST_F(UpgradeManagerTest, ANameNeverRegisteredReadsAsNothing) {
    UpgradeManager* upgrades = UpgradeManager::Instance();
    EXPECT_EQ(upgrades->GetLevel("Upgrade.Missing"), 0);
    EXPECT_EQ(upgrades->GetCost("Upgrade.Missing"), 0);
    EXPECT_FLOAT_EQ(upgrades->GetValue("Upgrade.Missing"), 0.0f);
    // Upgrade returns before it saves or sends anything, hence the level still at 0 and the empty
    // event list.
    upgrades->Upgrade("Upgrade.Missing", false);
    EXPECT_EQ(upgrades->GetLevel("Upgrade.Missing"), 0);
    EXPECT_TRUE(m_analytics.Events().empty());
}

// The shipped settings: the first race or two pay for the first upgrades, and the speed upgrade
// stays within the race controller's reference top speeds (90 to 160).
TEST_F(UpgradeManagerTest, TheShippedUpgradesAreAffordableEarlyAndTheTopSpeedStaysInRange) {
    skid::GameObject* manager = m_engine.GetScene().CreateGameObject("GameManager");
    manager->AddComponent<GameManager>();
    // The frame lets GameManager start and set the upgrades up; the IsInitialised assertion stops
    // the test here if Configure was not reached.
    m_engine.RunFrames(1);
    UpgradeManager* upgrades = UpgradeManager::Instance();
    ASSERT_TRUE(upgrades->IsInitialised());

    // GetCoinsForFinishingInPos takes no track argument, so the track index is set before each
    // call. twoRaces adds the second track's last-place coins to the first's.
    TrackManager::SetIndex(0);
    const int64_t firstRace = CoinUtils::GetCoinsForFinishingInPos(6);  // even the last place
    TrackManager::SetIndex(1);
    const int64_t twoRaces = firstRace + CoinUtils::GetCoinsForFinishingInPos(6);
    EXPECT_LE(upgrades->GetCost(UpgradeNames::UPGRADE_SPEED), firstRace);
    EXPECT_LE(upgrades->GetCost(UpgradeNames::UPGRADE_BONUS_COINS), twoRaces);
    EXPECT_LE(upgrades->GetCost(UpgradeNames::UPGRADE_OFFLINE_EARNINGS), twoRaces);

    EXPECT_FLOAT_EQ(upgrades->GetValue(UpgradeNames::UPGRADE_SPEED, 0), 90.0f);
    // Samples every fifth level, well past early play, because a formula without a working cap
    // would leave the range only at high levels.
    for (int level = 0; level <= 200; level += 5) {
        const float speed = upgrades->GetValue(UpgradeNames::UPGRADE_SPEED, level);
        EXPECT_GE(speed, 90.0f) << level;
        EXPECT_LE(speed, 160.0f) << level;
    }
    EXPECT_GT(upgrades->GetValue(UpgradeNames::UPGRADE_BONUS_COINS, 0), 0.0f) << "crates pay from the start";
    EXPECT_EQ(OfflineEarningsClock::Instance()->GetMinTimeAway(), 300.0f);
}

TEST_F(UpgradeManagerTest, NewSettingsReachTheUpgradesAndRefreshEveryCoinDisplay) {
    m_engine.GetScene().CreateGameObject("GameManager")->AddComponent<GameManager>();
    m_engine.RunFrames(1);
    // The balance is set before subscribing, so the list records only what the new settings cause.
    SimpleBank::Instance()->OverrideMoney(77);
    std::vector<int64_t> refreshed;
    skid::Connection onMoney =
        SimpleBank::MoneyValueChanged.Subscribe([&](int64_t money) { refreshed.push_back(money); });

    UseSettings(
        R"({"upgrades": {"speedSettings": {"cost": {"initialValue": 999}, "value": {"initialValue": 120}}}})");
    EXPECT_EQ(UpgradeManager::Instance()->GetCost(UpgradeNames::UPGRADE_SPEED), 999);
    EXPECT_FLOAT_EQ(UpgradeManager::Instance()->GetValue(UpgradeNames::UPGRADE_SPEED), 120.0f);
    // Exactly one announcement, carrying the unchanged balance: the displays are refreshed without
    // any coins being added or taken.
    EXPECT_EQ(refreshed, std::vector<int64_t>{77});
}

}  // namespace
}  // namespace QNGameplay
