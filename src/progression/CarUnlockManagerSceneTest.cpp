/*
 * Runs the manager in a test scene with a saved record, a settings document and the popup side,
 * and checks what the player would see next to what is saved. Unless a test changes them, the
 * settings list cars a to d in that order, with a gift every third race. Tests that need a gift at
 * once save a count of 2 first, so that the next call is the third race.
 */
#include "progression/CarUnlockManager.h"

#include "support/CarUnlockTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

using Ids = std::vector<std::string>;

class CarUnlockManagerTest : public testing::CarUnlockTestScene {};

TEST_F(CarUnlockManagerTest, AFreshInstallOwnsAndDrivesTheFirstCarOfTheSettingsOrder) {
    CarUnlockManager* cars = Manager();
    EXPECT_EQ(cars->GetCosmeticManager().GetUnlockedItems(), Ids{"a"});
    EXPECT_EQ(cars->GetCurrentCarModel(), "Cars/a");
    EXPECT_EQ(OwnedOnDisk(), Ids{"a"});
    // One less than the four cars listed.
    EXPECT_EQ(cars->NumberOfCars(), 3);
    Ids order;
    for (const CarData* car : cars->GetAllCosmeticsInGame(false)) order.push_back(car->clientID);
    EXPECT_EQ(order, (Ids{"a", "b", "c", "d"}));
}

// The count runs 1, 2, 3 and drops to 0 with each gift, so b, c and d come at races 3, 6 and 9.
// Races 10 to 12 find nothing left to give and leave the count at 3.
TEST_F(CarUnlockManagerTest, GiftsComeAfterEveryThirdRaceAndAreOwnedBeforeThePopupCloses) {
    CarUnlockManager* cars = Manager();
    Ids gifts;
    int continued = 0;
    for (int race = 1; race <= 12; ++race) {
        cars->TryGetNextUnlock([&] { ++continued; });
        PopUpNewCar* popup = Popup();
        if (!popup) {
            EXPECT_EQ(continued, race) << "without a gift the results go on at once, race " << race;
            continue;
        }
        gifts.push_back(popup->GetClientID());
        // Checked before the close button is pressed, since the car has to be saved while the
        // popup is still up.
        EXPECT_EQ(OwnedOnDisk().back(), popup->GetClientID()) << "race " << race;
        EXPECT_EQ(m_saveData->GetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, -1), 0);
        // Every earlier race has continued by now; this one adds its own only on closing.
        EXPECT_EQ(continued, race - 1) << "the results wait for the popup";
        EXPECT_TRUE(popup->GetStage()->GetCar()) << "the car stands on the stage";
        EXPECT_EQ(popup->GetStage()->GetTransform().GetPosition(), ProgressionPopUps::CAR_STAGE_SPAWN);

        popup->OnCloseButtonPressed();
        EXPECT_EQ(cars->GetEquippedCosmetic()->clientID, gifts.back());
        // The closed popup has to be out of the scene before the next race looks for one.
        m_engine.RunFrames(1);
    }
    EXPECT_EQ(gifts, (Ids{"b", "c", "d"})) << "after races 3, 6 and 9";
    EXPECT_EQ(m_saveData->GetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, -1), 3)
        << "with every car owned the count only grows";
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<NewCarUnlockStage>(), nullptr)
        << "each stage went with its popup";
}

// A saved count at the limit is held there: wrapped negative, no car would come for two billion races.
TEST_F(CarUnlockManagerTest, ACountAtTheLimitStillGivesTheNextCar) {
    // One more race would overflow here; held at the maximum, the count still passes the interval
    // of 3.
    m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, INT32_MAX);
    Manager()->TryGetNextUnlock({});
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetClientID(), "b");
}

TEST_F(CarUnlockManagerTest, TheStageHidesTheFirstMorphPartOnly) {
    CarUnlockManager* cars = Manager();
    m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, 2);
    cars->TryGetNextUnlock({});
    skid::GameObject* car = Popup()->GetStage()->GetCar();
    ASSERT_NE(car, nullptr);
    // The body is the car's first child and holds BodyMorph; WheelMorph is the car's second child.
    // A depth-first search meets BodyMorph first, so that one is hidden and the other stays on.
    skid::GameObject& body = car->GetTransform().Children()[0]->GetGameObject();
    EXPECT_TRUE(body.IsActiveSelf());
    EXPECT_FALSE(body.GetTransform().Children()[0]->GetGameObject().IsActiveSelf())
        << "BodyMorph, depth first";
    EXPECT_TRUE(car->GetTransform().Children()[1]->GetGameObject().IsActiveSelf()) << "WheelMorph";
}

TEST_F(CarUnlockManagerTest, ASecondCloseTapIsIgnored) {
    CarUnlockManager* cars = Manager();
    m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, 2);
    int continued = 0;
    cars->TryGetNextUnlock([&] { ++continued; });
    PopUpNewCar* popup = Popup();
    popup->OnCloseButtonPressed();
    // The second press must neither run the callback again nor send another event.
    popup->OnCloseButtonPressed();
    EXPECT_EQ(continued, 1);
    // Giving the car sends no event of its own; the single one comes with the closing. The assert
    // also guards the indexing below.
    ASSERT_EQ(m_analytics.Events().size(), 1u);
    EXPECT_EQ(m_analytics.Events()[0].name, "cosmetic_unlocked");
    EXPECT_EQ(QNCore::JsonValue(m_analytics.Events()[0].params)["cosmetic_id"].AsString(), "b");
}

// The manager only announces the gift: with no screen to show it, or no stage to show it on, the car
// is driven at once and the results go on.
class UnshownGiftTest : public CarUnlockManagerTest {
protected:
    // Both causes must end alike: the callback runs once, b is driven, and the saved record lists
    // it once although the manager handles it twice, first to own it and then to drive it.
    void ExpectDrivenAtOnce(CarUnlockManager* cars) {
        m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, 2);
        int continued = 0;
        cars->TryGetNextUnlock([&] { ++continued; });
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_EQ(continued, 1);
        EXPECT_EQ(cars->GetEquippedCosmetic()->clientID, "b");
        EXPECT_EQ(OwnedOnDisk(), (Ids{"a", "b"}));
        EXPECT_EQ(m_engine.GetScene().FindObjectOfType<NewCarUnlockStage>(), nullptr);
    }
};

TEST_F(UnshownGiftTest, WithoutTheScreensSide) {
    CarUnlockManager* cars = Manager();
    // Takes away the side that would answer the announcement, and a frame lets the removal take
    // effect before the gift is raised.
    m_engine.GetScene().Destroy(&ProgressionPopUps::Instance()->GetGameObject());
    m_engine.RunFrames(1);
    ExpectDrivenAtOnce(cars);
}

TEST_F(UnshownGiftTest, WithoutAStage) {
    CarUnlockManager* cars = Manager();
    // The screens are still there, but with no stage by this name the gift must come back not
    // shown.
    ProgressionPopUps::Instance()->SetUnlockStage("NoSuchStage");
    ExpectDrivenAtOnce(cars);
}

TEST_F(CarUnlockManagerTest, CarsTheSettingsNoLongerListGiveWayToTheFirstOwnedCarListed) {
    // Car b has an empty template, so the third race passes over it and gives c.
    CarUnlockManager* cars = Manager({{"a", "Cars/a"}, {"b", ""}, {"c", "Cars/c"}, {"d", "Cars/d"}});
    m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, 2);
    cars->TryGetNextUnlock({});
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->GetClientID(), "c") << "a car without a model is passed over";
    Popup()->OnCloseButtonPressed();
    m_engine.RunFrames(1);

    // The player owns a and c and drives c. The new list drops c and puts d before a, but d is not
    // owned, so a is driven.
    UseSettings(R"({"carSettings": {"unlockCarEveryX": 3, "carUnlocks": [
        {"clientID": "zz", "order": 0}, {"clientID": "d", "order": 1}, {"clientID": "a", "order": 2}]}})");
    EXPECT_EQ(cars->GetEquippedCosmetic()->clientID, "a") << "c is gone: the first owned car listed";
    EXPECT_EQ(cars->GetCurrentCarModel(), "Cars/a");
    EXPECT_EQ(cars->GetAllCosmeticsInGame(false).size(), 2u) << "zz is not a car of the build";
}

TEST_F(CarUnlockManagerTest, WithoutACarSectionThePlayerDrivesTheFirstCarOfTheBuild) {
    // An empty document has no car section: the game list falls back to the build's first car, and
    // no race can give a gift.
    m_settings.document = std::make_shared<QNSettings::GameSettings>();
    CarUnlockManager* cars = Manager();
    EXPECT_EQ(cars->GetCurrentCarModel(), "Cars/a");
    int continued = 0;
    cars->TryGetNextUnlock([&] { ++continued; });
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(Popup(), nullptr);
}

TEST_F(CarUnlockManagerTest, CyclingWalksTheOwnedCarsInGameOrderAndWraps) {
    UnlockManager record;  // the same saved record the car manager reads
    record.ConfigureSystem("a");
    // Unlocked d before c, so the walk below shows that cycling follows the game order and not the
    // order of unlocking.
    record.UnlockItemWithClientID("d", false);
    record.UnlockItemWithClientID("c", false);
    // Created after the record is filled, so that it starts with a, c and d owned.
    CarUnlockManager* cars = Manager();
    Ids driven;
    for (int press = 0; press < 4; ++press) {
        cars->CycleBackwardThroughCosmetics();
        driven.push_back(cars->GetEquippedCosmetic()->clientID);
    }
    // From a at index 0, stepping back wraps to d, then goes to c, a and d again. The forward step
    // after that wraps from d to a.
    EXPECT_EQ(driven, (Ids{"d", "c", "a", "d"}));
    cars->CycleForwardsThroughCosmetics();
    EXPECT_EQ(cars->GetEquippedCosmetic()->clientID, "a");
}

}  // namespace
}  // namespace QNGameplay
