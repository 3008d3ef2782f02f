/*
 * Runs the game's screens in a test scene. A test pushes a screen through GameScreenManager,
 * drives it with gameplay events, car points or button presses, steps frames, then reads back
 * texts, visibility, sounds or rectangles by object path. The track index, the time scale and the
 * standings are reached through statics and singletons, so a test sets what it depends on before
 * it pushes a screen. Frames must run between a change and a check wherever the result is animated
 * or refreshed per frame, while the level banner and the finish panel are checked straight after
 * their event.
 */
#include "scenes/ScreenTemplates.h"

#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "gameplay/GameSounds.h"
#include "gameplay/GameplayEvents.h"
#include "platform/storage/Files.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "progression/SimpleBank.h"
#include "race/GameController.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EconomyTemplates.h"
#include "screens/GameScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/PositionNumber.h"
#include "screens/RankingWidget.h"
#include "screens/RealTimeRankingWidget.h"
#include "services/localisation/TextManager.h"
#include "support/ProgressionTestScene.h"
#include "support/RaceTestScene.h"
#include "support/ShippedScreensTestScene.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace QNScenes {
namespace {

using QNGameplay::GameplayEvents;

// The shipped screen templates, with the standings.
class ScreenTemplatesSceneTest : public testing::ShippedScreensTestScene {
protected:
    // Both results are dropped: the calls are made for their effect, so that the standings and the
    // race controller are in place before a test body pushes a screen or creates a car.
    ScreenTemplatesSceneTest() {
        QNGameplay::Ranking::Instance();
        QNGameplay::GameController::Instance();
    }
    // The time scale is static state that outlives the fixture. The start lights test leaves it at
    // a quarter, which would slow whatever runs next in the same process.
    ~ScreenTemplatesSceneTest() override { skid::Time::SetTimeScaleAndStep(1.0f); }

    // Counts from the start of the test and never resets here, so expected values are running
    // totals.
    int Played(const char* clip) const { return m_player->TimesPlayed(clip); }
    template <typename T>
    T* Current() const {
        // Gives null when no screen is current and also when the current one is of another type,
        // so a non-null result proves both at once.
        return dynamic_cast<T*>(UI::ScreenManager::Instance()->GetCurrentScreen());
    }
    // An object that isn't found counts as hidden. Activity is checked up the whole parent chain,
    // but transparency is not: a panel faded to zero alpha can still count as shown, which is why
    // the fades are checked through EffectiveAlpha instead.
    bool Shown(const std::string& path) const {
        const skid::GameObject* object = OnScreen(path);
        return object && object->IsActiveInHierarchy();
    }
    // Null stands for a missing object as well as for an object without a Text, so check it before
    // the first dereference of a new path.
    skid::ui::Text* TextAt(const std::string& path) const {
        skid::GameObject* object = OnScreen(path);
        return object ? object->GetComponent<skid::ui::Text>() : nullptr;
    }
};

// The rows add up to checks at frames 29, 31, 79, 81, 129, 131, 169, 171 and 271. That brackets
// the three lights near frames 30, 80 and 130, fifty frames apart, and the start near frame 170.
// The last row runs another hundred frames to show that no fourth light and no second start
// follow.
TEST_F(ScreenTemplatesSceneTest, TheStartLightsComeOnOneASecondAndGoingOutStartTheRaceInRealTime) {
    // At quarter speed a sequence that counted scaled time would need four times the frames,
    // putting the first light near frame 120 instead of 30. The table therefore only passes if the
    // lights run on unscaled time.
    skid::Time::SetTimeScaleAndStep(0.25f);
    int raceStarts = 0;
    skid::Connection onRaceStarted = GameplayEvents::RaceStarted.Subscribe([&] { ++raceStarts; });
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    const struct {
        int frames;  // after the last row
        int lights;
        int starts;
    } timeline[] = {{29, 0, 0}, {2, 1, 0},  {48, 1, 0}, {2, 2, 0},  {48, 2, 0},
                    {2, 3, 0},  {38, 3, 0}, {2, 3, 1},  {100, 3, 1}};  // a frame either side of each time
    int frame = 0;
    for (const auto& step : timeline) {
        // Each row's count is relative to the row before it, so changing one shifts every later
        // check. The running total is kept for the failure messages.
        Frames(step.frames);
        frame += step.frames;
        EXPECT_EQ(Played(QNGameplay::GameSounds::LIGHT), step.lights) << "after " << frame << " frames";
        EXPECT_EQ(raceStarts, step.starts) << "after " << frame << " frames";
    }
    EXPECT_EQ(Played(QNGameplay::GameSounds::START_RACE), 1);
    const skid::GameObject* lights = OnScreen("StartingSequence");
    ASSERT_NE(lights, nullptr);
    // Effective alpha takes in the groups above the object, so this tests what the player sees
    // whether the panel or a parent does the fading.
    EXPECT_FLOAT_EQ(skid::ui::CanvasGroup::EffectiveAlpha(*lights), 0.0f) << "the panel fades once out";
}

// A saved level at the limit shows as the limit, never as a negative number.
TEST_F(ScreenTemplatesSceneTest, ALevelAtTheLimitShowsAsTheLimit) {
    // The shown number is normally the index plus one, as index 4 gives "Level 5" in the next
    // test. At INT32_MAX that sum would overflow a signed 32-bit integer, so the display has to
    // stop at 2147483647. Both the banner and the level bar are checked, since each has its own
    // text.
    QNGameplay::TrackManager::SetIndex(INT32_MAX);
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    Frames(1);
    GameplayEvents::SendLevelNumberSequence(true);
    ASSERT_NE(TextAt("LevelNumberSequence/Number"), nullptr);
    EXPECT_EQ(TextAt("LevelNumberSequence/Number")->GetText(), "Level 2147483647");
    EXPECT_EQ(TextAt("LevelBar/Level")->GetText(), "Level 2147483647");
}

// Follows one race in order: the banner is hidden, shown by an event, hidden by the same event
// with false, and then the finish panel appears. The index is set before the push, so the screen
// already finds level index 4 when it is created.
TEST_F(ScreenTemplatesSceneTest, TheGameScreenShowsTheBannerThenThePlaceTheRaceEndedIn) {
    QNGameplay::TrackManager::SetIndex(4);
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    ASSERT_NE(Current<QNGameplay::GameScreen>(), nullptr);
    EXPECT_EQ(QNGameplay::GameScreen::GetGameScreen(), Current<QNGameplay::GameScreen>());
    Frames(1);
    EXPECT_FALSE(Shown("LevelNumberSequence")) << "hidden until the countdown";
    GameplayEvents::SendLevelNumberSequence(true);
    ASSERT_NE(TextAt("LevelNumberSequence/Number"), nullptr);
    EXPECT_EQ(TextAt("LevelNumberSequence/Number")->GetText(), "Level 5")
        << "the level as the player counts it";
    EXPECT_EQ(TextAt("LevelBar/Level")->GetText(), "Level 5");
    GameplayEvents::SendLevelNumberSequence(false);
    EXPECT_FALSE(Shown("LevelNumberSequence"));

    EXPECT_FALSE(Shown("FinishedSequence"));
    // The event carries the finishing place counted from one, so 2 reads "2nd" with no further
    // offset, unlike the level index.
    GameplayEvents::SendRaceOver(2);
    EXPECT_TRUE(Shown("FinishedSequence"));
    ASSERT_NE(TextAt("FinishedSequence/Position"), nullptr);
    EXPECT_EQ(TextAt("FinishedSequence/Position")->GetText(), "2nd");
    EXPECT_EQ(TextAt("FinishedSequence/Title")->GetText(), "Finished!");
}

// First is a win, second and third pass, and fourth or lower loses. The larger places are there
// for the suffix: 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 22 goes back to
// "nd". A rule that looked at the last digit alone would fail on the three teens.
TEST_F(ScreenTemplatesSceneTest, TheResultsShowTheStateThePlaceAndTheRewardForEachPosition) {
    const struct {
        int position;
        QNGameplay::RaceHelpers::FinishedState state;
        const char* ext;
    } cases[] = {{1, QNGameplay::RaceHelpers::FinishedState::WON, "st"},
                 {2, QNGameplay::RaceHelpers::FinishedState::PASSED, "nd"},
                 {3, QNGameplay::RaceHelpers::FinishedState::PASSED, "rd"},
                 {4, QNGameplay::RaceHelpers::FinishedState::LOST, "th"},
                 {11, QNGameplay::RaceHelpers::FinishedState::LOST, "th"},
                 {12, QNGameplay::RaceHelpers::FinishedState::LOST, "th"},
                 {13, QNGameplay::RaceHelpers::FinishedState::LOST, "th"},
                 {22, QNGameplay::RaceHelpers::FinishedState::LOST, "nd"}};
    // The reward depends on more than the place. A high index is chosen so that the first prize
    // passes a thousand and the grouping comma can be tested at the end.
    QNGameplay::TrackManager::SetIndex(500);
    for (const auto& c : cases) {
        UI::GameScreenManager::PushScreen(UI::ScreenID::LEVEL_COMPLETE);
        auto* screen = Current<QNGameplay::LevelCompleteScreen>();
        ASSERT_NE(screen, nullptr);
        // Config supplies the place, and the state, reward and texts checked below follow from it.
        // The first checks run before any frame, so Config has to fill them in at once.
        screen->Config(c.position);
        EXPECT_EQ(screen->GetFinishedState(), c.state) << c.position;
        EXPECT_EQ(screen->GetMoneyToGive(), QNGameplay::CoinUtils::GetCoinsForFinishingInPos(c.position));
        EXPECT_EQ(TextAt("Panel/Position")->GetText(), std::to_string(c.position));
        EXPECT_EQ(TextAt("Panel/PositionExt")->GetText(), c.ext) << c.position;
        EXPECT_EQ(TextAt("Panel/FinishTopX")->GetText(), "Finish in the top 3 to pass");
        EXPECT_EQ(Shown("Panel/FinishTopX"), c.state == QNGameplay::RaceHelpers::FinishedState::LOST)
            << "what it takes to pass shows only to a player who did not: " << c.position;
        Frames(1);
        // ANIMS is indexed by the numeric value of the state, so the order of that table and the
        // order of the enum have to stay in step.
        EXPECT_EQ(screen->GetUIAnimator()->GetCurrentAnim(),
                  QNGameplay::LevelCompleteScreen::ANIMS[static_cast<size_t>(c.state)]);
        // The money text counts up over several frames and only its final value is compared. A
        // slower count would need more frames here and in the block after the loop.
        Frames(50);
        EXPECT_EQ(TextAt("Panel/MoneyEarned")->GetText(),
                  QNGameplay::CoinUtils::Format(screen->GetMoneyToGive(), true))
            << "counted up to the reward";
        UI::GameScreenManager::PopScreen();
    }
    // Pins the amount itself before the text is checked. The loop compares the text with Format's
    // own result, so only the literal "$3,020" below would notice a change in the format.
    EXPECT_EQ(QNGameplay::CoinUtils::GetCoinsForFinishingInPos(1), 3020) << "thousands show grouped";
    UI::GameScreenManager::PushScreen(UI::ScreenID::LEVEL_COMPLETE);
    Current<QNGameplay::LevelCompleteScreen>()->Config(1);
    Frames(50);
    EXPECT_EQ(TextAt("Panel/MoneyEarned")->GetText(), "$3,020");
}

// One place that wins and one that loses go through the same steps, and only the gift counter may
// differ between them. Money and gift count are compared with values read before the press,
// because both carry over from the first pass to the second.
TEST_F(ScreenTemplatesSceneTest, CollectPaysOnceAndGoesBackToTheStartScreenWithTheGiftStepUnlessLost) {
    for (const int position : {1, 4}) {
        UI::GameScreenManager::PushScreen(UI::ScreenID::LEVEL_COMPLETE);
        auto* screen = Current<QNGameplay::LevelCompleteScreen>();
        screen->Config(position);
        const int64_t before = QNGameplay::SimpleBank::Instance()->Money();
        const int32_t giftCount =
            QNCore::Tessam::GetInt(QNGameplay::CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 0);
        int restarts = 0;
        skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
        // Emptied on each pass so that the size of one checked below can only come from this
        // collect.
        m_ads.interstitials.clear();
        Frames(1);

        ASSERT_TRUE(
            skid::ui::EventSystem::Instance()->PressControl(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON));
        // No frame has run since the press, so the screen can still be called and can still
        // receive a tap. The second call must add no money, no restart and no advert. The screen
        // pointer is last used before the next Frames call, which brings in the start screen.
        screen->OnCollectPressed();  // a second tap before the screen goes
        EXPECT_EQ(QNGameplay::SimpleBank::Instance()->Money() - before, screen->GetMoneyToGive()) << position;
        EXPECT_EQ(restarts, 1) << "the race is reset";
        const int32_t giftAfter =
            QNCore::Tessam::GetInt(QNGameplay::CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 0);
        // Both sides are booleans: for place 1 the counter must have moved, and for place 4 it
        // must be unchanged.
        EXPECT_EQ(giftAfter != giftCount, position == 1) << "only a race not lost counts towards the gift";
        ASSERT_EQ(m_ads.interstitials.size(), 1u);
        EXPECT_EQ(m_ads.interstitials[0].location, QNGameplay::LevelCompleteScreen::AFTER_RESULTS_LOCATION);
        Frames(1);
        ASSERT_NE(UI::ScreenManager::Instance()->GetCurrentScreen(), nullptr);
        EXPECT_EQ(UI::ScreenManager::Instance()->GetCurrentScreen()->GetScreenID(),
                  UI::ScreenID::START_SCREEN);
        // Takes down the start screen that collecting led to, before the next pass pushes fresh
        // results.
        UI::GameScreenManager::PopScreen();
    }
}

// The cars get 400, 300, 200 and 100 points, so the player, created last, is fourth. Three rows
// hold the leaders and the separate player row is needed only while the player is outside them.
TEST_F(ScreenTemplatesSceneTest, TheLiveRankingShowsTheLeadersAndThePlayerBelowThemWhenOutside) {
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    std::vector<QNGameplay::RankedPlayer*> cars;
    for (int i = 0; i < 4; ++i) {
        cars.push_back(m_engine.GetScene().CreateGameObject("Car")->AddComponent<QNGameplay::RankedPlayer>());
        cars.back()->Init(i == 3 ? "PLAYER" : "Rival" + std::to_string(i), i == 3);
        cars.back()->SetPoints(400 - 100 * i);
    }
    Frames(1);
    const auto shown = [&](const char* row) { return Shown(std::string("RealTimeRanking/") + row); };
    for (const char* row : {"Row0", "Row1", "Row2", "PlayerRow"}) EXPECT_TRUE(shown(row)) << row;
    EXPECT_EQ(TextAt("RealTimeRanking/Row0/Name")->GetText(), "Rival0");
    EXPECT_EQ(TextAt("RealTimeRanking/PlayerRow/Name")->GetText(), "You") << "the player's own row";
    EXPECT_EQ(TextAt("RealTimeRanking/PlayerRow/Icon/Position")->GetText(), "4");

    // The order is now 400, 350, 300, 200, which moves the player into Row1. Keeping the separate
    // row as well would list them twice.
    cars[3]->SetPoints(350);  // into second place
    Frames(1);
    EXPECT_FALSE(shown("PlayerRow")) << "the player is among the rows";
    EXPECT_EQ(TextAt("RealTimeRanking/Row1/Name")->GetText(), "You");

    m_engine.GetScene().Destroy(&cars[0]->GetGameObject());
    m_engine.GetScene().Destroy(&cars[1]->GetGameObject());
    Frames(1);
    // Destroying two cars leaves the player on 350 and this car on 200. Going to 210 changes no
    // place: it only triggers the sort that drops the destroyed cars, leaving two rows filled and
    // the third hidden.
    cars[2]->SetPoints(210);  // the next move of a car re-sorts the standings
    Frames(1);
    EXPECT_TRUE(shown("Row1"));
    EXPECT_FALSE(shown("Row2")) << "no third car to show";
}

// The points are 0, 10 and 20, so the standings run opposite to the order of creation and a table
// that kept creation order would fail. The player's row reads "You" because of the flag given to
// Init, not because of the name, which is "Car1" here.
TEST_F(ScreenTemplatesSceneTest, ARankingTableHasOneRowPerCarInTheStandingsOrder) {
    for (int i = 0; i < 3; ++i) {
        auto* car = m_engine.GetScene().CreateGameObject("Car")->AddComponent<QNGameplay::RankedPlayer>();
        car->Init("Car" + std::to_string(i), i == 1);
        car->SetPoints(10 * i);
    }
    Frames(1);
    skid::GameObject* table = m_engine.GetScene().CreateGameObject(
        "Table", &UI::ScreenManager::Instance()->GetCanvas()->GetTransform());
    auto* widget = table->AddComponent<QNGameplay::RankingWidget>();
    // The model is set before the next frame, in which the widget fills the table. The child count
    // then has to equal the number of cars, so the table may hold nothing but rows.
    widget->SetCellModel(RANKING_CELL_TEMPLATE);
    Frames(1);
    ASSERT_EQ(table->GetTransform().ChildCount(), 3u);
    const char* names[] = {"Car2", "You", "Car0"};  // Car1 is the player
    for (size_t i = 0; i < 3; ++i) {
        skid::Transform* row = table->GetTransform().GetChild(i);
        EXPECT_EQ(row->Find("Name")->GetGameObject().GetComponent<skid::ui::Text>()->GetText(), names[i]);
        EXPECT_EQ(row->Find("Icon/Position")->GetGameObject().GetComponent<skid::ui::Text>()->GetText(),
                  std::to_string(i + 1));
    }
}

// The HUD on root canvases of the game's four window shapes, scaled as the game scales them.
TEST_F(ScreenTemplatesSceneTest, TheHUDFitsEveryWindowShapeAndTheNameLabelsKeepOutOfIt) {
    skid::ui::Canvas* canvas = UI::ScreenManager::Instance()->GetCanvas();
    canvas->GetGameObject().AddComponent<skid::ui::CanvasScaler>()->SetScreenMatchMode(
        skid::ui::CanvasScaler::ScreenMatchMode::EXPAND);
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    GameplayEvents::SendLevelNumberSequence(true);
    // The position number is checked first in a wide window, where it waits unseen until the first
    // input. The thirty frames after that event let it arrive, so the loop below measures it at
    // its resting place.
    canvas->SetPixelSize({960.0f, 540.0f});
    Frames(1);
    EXPECT_FLOAT_EQ(skid::ui::CanvasGroup::EffectiveAlpha(*OnScreen("PositionNumber")), 0.0f)
        << "waiting off its place, unseen in a wide window";
    GameplayEvents::SendFirstInputOfThisRace();
    Frames(30);
    EXPECT_FLOAT_EQ(skid::ui::CanvasGroup::EffectiveAlpha(*OnScreen("PositionNumber")), 1.0f);
    const char* hud[] = {"LevelBar",
                         "LevelBar/Level",
                         "PositionNumber/Number",
                         "PositionNumber/Extension",
                         "RealTimeRanking/Row0",
                         "RealTimeRanking/Row2",
                         "RealTimeRanking/PlayerRow"};
    const glm::vec2 shapes[] = {{540.0f, 960.0f}, {440.0f, 953.0f}, {720.0f, 960.0f}, {960.0f, 540.0f}};
    for (glm::vec2 pixels : shapes) {
        // No frame runs between resizing and measuring, so ScreenRect has to reflect the new size
        // at once. Sizes and rectangles are both in pixels, with y growing upwards.
        canvas->SetPixelSize(pixels);
        const std::string shape = std::to_string(int(pixels.x)) + "x" + std::to_string(int(pixels.y));
        const auto labels = skid::ui::UILayout::ScreenRect(*OnScreen("AIHUD"));
        ASSERT_TRUE(labels.has_value());
        for (const char* path : hud) {
            const auto rect = skid::ui::UILayout::ScreenRect(*OnScreen(path));
            ASSERT_TRUE(rect.has_value()) << path;
            EXPECT_GE(rect->min.x, 0.0f) << path << " at " << shape;
            EXPECT_LE(rect->Max().x, pixels.x) << path << " at " << shape;
            EXPECT_LE(rect->Max().y, pixels.y) << path << " at " << shape;
            // This also covers the bottom edge of the window: the labels' area starts at or below
            // zero, and each HUD item must lie above its top.
            EXPECT_GE(rect->min.y, labels->Max().y) << path << " at " << shape << ": in the labels' way";
        }
        const auto banner = skid::ui::UILayout::ScreenRect(*OnScreen("LevelNumberSequence"));
        const auto lights = skid::ui::UILayout::ScreenRect(*OnScreen("StartingSequence"));
        EXPECT_LE(banner->Max().y, pixels.y) << shape;
        // The banner sits above the lights. Half a pixel of overlap is tolerated so that rounding
        // in the scaling doesn't fail the test.
        EXPECT_GE(banner->min.y, lights->Max().y - 0.5f) << shape << ": the banner covers the lights";
        // The labels' area reaches the bottom and both sides of the window.
        EXPECT_LE(labels->min.y, 0.0f);
        EXPECT_LE(labels->min.x, 0.0f);
        EXPECT_GE(labels->Max().x, pixels.x);
    }
}

TEST_F(ScreenTemplatesSceneTest, EveryPlaceInTheLiveRankingReadsDarkOnALightBadgeAndNamesKeepTheirSize) {
    UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);
    std::vector<QNGameplay::RankedPlayer*> cars;
    for (int i = 0; i < 16; ++i) {
        cars.push_back(m_engine.GetScene().CreateGameObject("Car")->AddComponent<QNGameplay::RankedPlayer>());
        cars.back()->Init(i == 15 ? "PLAYER" : "Rival" + std::to_string(i), i == 15);
        cars.back()->SetPoints(1000 - 10 * i);
    }
    const auto luminance = [](const glm::vec4& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; };
    const auto contrast = [&](const glm::vec4& a, const glm::vec4& b) {
        // The small offset keeps the division defined for black: white on black gives 1.05 / 0.05
        // = 21. Dividing the larger by the smaller makes the order of the arguments irrelevant,
        // and equal colours give 1.
        const float la = luminance(a) + 0.05f, lb = luminance(b) + 0.05f;
        return std::max(la, lb) / std::min(la, lb);
    };
    // The player climbs from last to first: their own row shows every place on the way.
    for (int place = 15; place >= 0; --place) {
        // The rivals stand ten points apart, from 1000 down to 860, and the extra 5 puts the
        // player between two of them without a tie. Place 15 gives 855, below all the rivals,
        // place 14 gives 865, just above the last one, and place 0 gives 1005, ahead of everyone.
        cars[15]->SetPoints(1000 - 10 * place + 5);
        Frames(1);
        // Place counts from zero here, so 0 to 2 fall in the shared rows and the rest in the
        // player's own row. The text shown is one higher.
        const std::string row =
            place < 3 ? "RealTimeRanking/Row" + std::to_string(place) : "RealTimeRanking/PlayerRow";
        ASSERT_EQ(TextAt(row + "/Icon/Position")->GetText(), std::to_string(place + 1)) << row;
        const glm::vec4 badge = OnScreen(row + "/Icon")->GetComponent<skid::ui::Image>()->GetColor();
        const glm::vec4 number = TextAt(row + "/Icon/Position")->GetColor();
        EXPECT_GE(contrast(badge, number), 4.5f) << "place " << place + 1;
        const skid::ui::Text* name = TextAt(row + "/Name");
        EXPECT_EQ(name->GetText(), "You");
        EXPECT_GE(name->GetResizeTextMaxSize(), 26) << "place " << place + 1;
        EXPECT_FALSE(name->GetWrap());
    }
}

}  // namespace
}  // namespace QNScenes
