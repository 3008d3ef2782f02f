/*
 * Runs AICarManager in a test scene and checks the field it puts on a straight track, the
 * difficulty it saves after a race, and the models and name labels its cars get. Settings, pools
 * and track come before Generate, because the fill reads them at that moment. Race results come in
 * as events, and the difficulty is read both live and from disk. Frames gives requested
 * destruction time to happen before the scene is counted.
 */
#include "cars/AICarManager.h"

#include "cars/CarVisuals.h"
#include "cars/UnitHUD.h"
#include "support/AICarTestScene.h"

#include <gtest/gtest.h>

#include <set>

namespace QNGameplay::testing {
namespace {

class AICarManagerSceneTest : public AICarTestScene {
protected:
    // Apart from the decrement these differ from the defaults, so the values expected from them
    // show that the settings are read.
    static constexpr const char* STEPS = R"({"gameplaySettings": {"aiDifficultySettings":
        {"increment": 0.05, "decrement": 0.1, "min": 0.3, "max": 1.0}}})";
};

TEST_F(AICarManagerSceneTest, TheFirstLevelHasNoOpponents) {
    StraightTrack(0, 1000.0f);
    m_manager->Generate();
    Frames(2);
    EXPECT_TRUE(m_manager->GetAICars().empty());
    // The scene is searched as well, since a car could stand there without being in the manager's
    // list.
    EXPECT_TRUE(m_engine.GetScene().FindObjectsOfType<AICarController>().empty());
}

TEST_F(AICarManagerSceneTest, LevelSixSpreadsTwelveOpponentsOverTheFirstStretchAtTheirSpeed) {
    StraightTrack(6, 1000.0f);
    m_manager->Generate();
    const std::vector<Car*> cars = m_manager->GetAICars();
    ASSERT_EQ(cars.size(), 12u);
    const float halfSpread = (25.0f - 1.0f) / 2.0f;
    std::set<std::string> names;
    for (size_t i = 0; i < cars.size(); ++i) {
        const Car& car = *cars[i];
        // The stretch of (1 - 0.7) x 1000 = 300 m shared by 12 cars puts one every 25 m.
        EXPECT_NEAR(DistanceAfterStart(car), 25.0f * static_cast<float>(i + 1), 0.05f) << i;
        EXPECT_FLOAT_EQ(car.GetTopSpeed(), 0.7f * 0.5f * 110.0f) << "ratio x difficulty x reference";
        EXPECT_TRUE(car.IsOpponent());
        const AICarController& driver = *car.GetComponent<AICarController>();
        const float lane = driver.GetTrackSidewaysOffset();
        EXPECT_LE(std::fabs(lane), halfSpread);
        EXPECT_NEAR(car.GetTransform().GetPosition().x, lane, 1e-3f) << "the lane is across the road";
        EXPECT_EQ(driver.GetCurrentXOffset(), lane);
        names.insert(car.GetRankedPlayerName());
    }
    EXPECT_EQ(cars[0]->GetRankedPlayerName(), "Aiden") << "names in list order, from the first";
    EXPECT_EQ(cars[1]->GetRankedPlayerName(), "Alex");
    EXPECT_EQ(names.size(), 12u);

    // A second game start replaces the field rather than adding to it.
    m_manager->Generate();
    // Generate requests the old cars' destruction; a frame passes so that the scene is counted
    // with the new twelve alone.
    Frames(1);
    EXPECT_EQ(m_engine.GetScene().FindObjectsOfType<AICarController>().size(), 12u);
}

TEST_F(AICarManagerSceneTest, CountsFollowTheLevelsDensityAndStopAtFifty) {
    // Densities 0.01, 0.008 and 0.02 give 10, 8 and 20 cars; level 12 takes entry 3 + 5 % 4 = 4 of
    // the table, and over 3000 m its 60 cars are cut to 50.
    const struct {
        int32_t level;
        float raceLength;
        size_t want;
    } cases[] = {{1, 1000.0f, 10}, {2, 1000.0f, 8}, {12, 1000.0f, 20}, {12, 3000.0f, 50}};
    for (const auto& c : cases) {
        m_engine.GetScene().DestroyEverything();
        m_manager = AICarManager::Instance();
        // The manager went with the scene, so the new one needs its template set again.
        m_manager->SetAICarTemplate(AI_CAR);
        StraightTrack(c.level, c.raceLength);
        m_manager->Generate();
        EXPECT_EQ(m_manager->GetAICars().size(), c.want) << c.level << " " << c.raceLength;
    }
}

TEST_F(AICarManagerSceneTest, ARaceOverMovesTheDifficultyWithinItsBoundsAndSavesItAtOnce) {
    UseSettings(STEPS);
    StraightTrack(1, 1000.0f);
    // Without opponents on the track the race results below would be ignored.
    m_manager->Generate();
    auto onDisk = [&] {
        return OnDisk([](QNCore::SaveData::SaveDataManager& saved) {
            // -1 lies outside the bounds, so reading it back would mean that nothing was saved.
            return saved.GetFloat(AICarManager::DIFFICULTY_KEY, {}, -1.0f);
        });
    };
    EXPECT_FLOAT_EQ(AICarManager::Difficulty(), 0.5f) << "the starting difficulty";
    GameplayEvents::SendRaceOver(3);
    EXPECT_FLOAT_EQ(AICarManager::Difficulty(), 0.55f);
    EXPECT_FLOAT_EQ(onDisk(), 0.55f) << "saved the moment the race is over";
    GameplayEvents::SendRaceOver(4);
    EXPECT_FLOAT_EQ(onDisk(), 0.45f);
    // The second loss would reach 0.25 and is held at 0.3; the other three show that it stays
    // there.
    for (int i = 0; i < 5; ++i) GameplayEvents::SendRaceOver(10);
    EXPECT_FLOAT_EQ(onDisk(), 0.3f) << "losses stop at the minimum";
    // From 0.3 it takes about 14 wins of 0.05 to reach 1.0, so the rest run against the bound.
    for (int i = 0; i < 20; ++i) GameplayEvents::SendRaceOver(1);
    EXPECT_FLOAT_EQ(onDisk(), 1.0f) << "wins stop at the maximum";
}

TEST_F(AICarManagerSceneTest, ARaceWithoutOpponentsLeavesTheDifficulty) {
    UseSettings(STEPS);
    StraightTrack(0, 1000.0f);
    // Level 0 puts no car on the track, so the race over returns before it touches the save.
    m_manager->Generate();
    GameplayEvents::SendRaceOver(1);
    EXPECT_FLOAT_EQ(AICarManager::Difficulty(), 0.5f) << "the first level's win against nobody";
    EXPECT_FLOAT_EQ(OnDisk([](QNCore::SaveData::SaveDataManager& saved) {
                        return saved.GetFloat(AICarManager::DIFFICULTY_KEY, {}, -1.0f);
                    }),
                    -1.0f)
        << "nothing saved";

    TrackManager::SetIndex(1);
    m_manager->Generate();
    ASSERT_GT(m_manager->GetOpponentsInRace(), 0);
    GameplayEvents::SendRaceOver(1);
    EXPECT_FLOAT_EQ(AICarManager::Difficulty(), 0.55f) << "the next level has a field and steps";
}

TEST_F(AICarManagerSceneTest, DifficultyStepsTheGameCannotRunWithFallBackToTheDefaults) {
    UseSettings(R"({"gameplaySettings": {"aiDifficultySettings":
        {"increment": 0.05, "decrement": 0.1, "min": 2.0, "max": 1.0}}})");
    StraightTrack(1, 1000.0f);
    m_manager->Generate();
    const AICarManager::DifficultySteps steps = AICarManager::DifficultySettings();
    EXPECT_FLOAT_EQ(steps.min, 0.1f);
    EXPECT_FLOAT_EQ(steps.max, 1.5f);
    // With the given step of 0.05 this win would lead to 0.55: a bad pair of bounds discards the
    // whole block, steps included.
    GameplayEvents::SendRaceOver(1);
    EXPECT_FLOAT_EQ(AICarManager::Difficulty(), 0.6f) << "the default step of 0.1";
}

TEST_F(AICarManagerSceneTest, OpponentsWearDifferentModelsUntilThePoolIsUsedUp) {
    UseSettings(R"({"carSettings": {"opponentCarSettings": {"useCars": true, "useKarts": true}}})");
    m_manager->SetCarPools({"Test/ModelA", "Test/ModelB"}, {"Test/ModelC", "Test/ModelD"});
    StraightTrack(6, 250.0f);  // three opponents
    m_manager->Generate();
    std::set<std::string> worn;
    for (const Car* car : m_manager->GetAICars()) worn.insert(ModelOf(*car));
    EXPECT_EQ(worn.size(), 3u) << "three of the four, each once";
    // The player's car takes a place in the list of models handed out, so with this fill's three
    // models the list is full and the next fill may draw any of the four.
    EXPECT_EQ(m_manager->GetStartOfRaceCars().size(), 4u);
}

TEST_F(AICarManagerSceneTest, APoolThatNamesAModelTwiceRepeatsModelsInsteadOfHanging) {
    UseSettings(R"({"carSettings": {"opponentCarSettings": {"useCars": true, "useKarts": false}}})");
    m_manager->SetCarPools({"Test/ModelA", "Test/ModelA", "Test/ModelB"}, {});
    // Twelve draws from two distinct models run out while the list holds two entries of three,
    // which is the case that needs the early restart.
    StraightTrack(6, 1000.0f);
    m_manager->Generate();
    ASSERT_EQ(m_manager->GetAICars().size(), 12u);
    for (const Car* car : m_manager->GetAICars()) EXPECT_NE(ModelOf(*car), "") << "every one wears a model";
}

TEST_F(AICarManagerSceneTest, APoolOfOneModelGivesNoModel) {
    UseSettings(R"({"carSettings": {"opponentCarSettings": {"useCars": true, "useKarts": false}}})");
    m_manager->SetCarPools({"Test/ModelA"}, {});
    StraightTrack(6, 250.0f);
    // The cars still spawn; a pool below two entries just means no SetCarVisual call.
    m_manager->Generate();
    for (const Car* car : m_manager->GetAICars()) EXPECT_EQ(ModelOf(*car), "");
}

TEST_F(AICarManagerSceneTest, AmbientTrafficIsNamedFodderAndStaysOutOfTheStandings) {
    StraightTrack(6, 1000.0f);
    Car* car = m_manager->SpawnCar(0.5f, false, -1.0f);
    ASSERT_NE(car, nullptr);
    // rfind from position 0 matches at the very start or not at all, so this tests the prefix.
    EXPECT_EQ(car->GetRankedPlayerName().rfind("FODDER ", 0), 0u) << car->GetRankedPlayerName();
    EXPECT_FALSE(car->IsOpponent());
    EXPECT_FLOAT_EQ(car->GetTopSpeed(), TUNING.topSpeed) << "a negative speed keeps the template's";
}

TEST_F(AICarManagerSceneTest, NameLabelsGoUnderTheGivenParentAndLeaveWithTheirCars) {
    // The UnitHUD sits on the root because the manager looks for it with GetComponent on the new
    // object.
    m_engine.GetResources().RegisterTemplate("Test/Label",
                                             [](skid::GameObject& root) { root.AddComponent<UnitHUD>(); });
    m_manager->SetUserNameTemplate("Test/Label");
    StraightTrack(6, 250.0f);
    m_manager->Generate();
    m_manager->PopulateGameScreenHUD(nullptr);
    for (const Car* car : m_manager->GetAICars())
        EXPECT_EQ(car->GetVisuals()->GetUnitHUD(), nullptr) << "no gameplay screen";

    skid::GameObject* parent = m_engine.GetScene().CreateGameObject("Labels");
    m_manager->PopulateGameScreenHUD(&parent->GetTransform());
    ASSERT_EQ(parent->GetTransform().ChildCount(), 3u);
    Car* first = m_manager->GetAICars().front();
    ASSERT_NE(first->GetVisuals()->GetUnitHUD(), nullptr);
    EXPECT_EQ(first->GetVisuals()->GetUnitHUD()->GetName(), first->GetRankedPlayerName());
    // The label hangs under the parent and not under its car, so it does not go as the car's child
    // and has to follow it in another way.
    m_engine.GetScene().Destroy(&first->GetGameObject());
    Frames(2);
    EXPECT_EQ(parent->GetTransform().ChildCount(), 2u);
}

}  // namespace
}  // namespace QNGameplay::testing
