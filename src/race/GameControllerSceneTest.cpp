/*
 * Drives the race controller through real engine frames and checks what a finish and a level
 * banner leave behind. The fixture builds the scene, screens, catalogue and recorders; a test then
 * sets the standings or sends the game-started event, calls into the controller and ticks frames
 * until the coroutine under test has reached the step of interest. Results are read back from the
 * preference store, the screen stack, the track index and the recorded pulses, ads and analytics.
 * Standings must be in place, and sorted by a frame, before FinishedRace is called, because the
 * place is taken inside that call.
 */
#include "race/GameController.h"

#include "cars/RankedPlayer.h"
#include "cars/Ranking.h"
#include "gameplay/GameSounds.h"
#include "gameplay/GameplayEvents.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "progression/GameManager.h"
#include "progression/ThemeManager.h"
#include "screens/LevelCompleteScreen.h"
#include "support/GameSoundsForTests.h"
#include "support/ProgressionTestScene.h"
#include "support/RaceTestScene.h"
#include "support/RecordingHaptics.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace QNGameplay {
namespace {

// The race controller with save data, the standings, a screen stack holding the results screen, and
// recording haptics, ads, audio and analytics. Frames are 0.02 s: one fixed step each at full speed.
class GameControllerSceneTest : public testing::ProgressionTestScene {
protected:
    // Frame counts in the tests rest on this value: 10 frames make one 0.2 s haptic gap, 150 make
    // the 3.0 s banner.
    static constexpr double STEP = 0.02;

    GameControllerSceneTest() {
        // A win requirement of 3 puts the line between passed and lost after third place, and the
        // award of 20 is the reward the tests expect on level 0.
        UseSettings(R"({"gameplaySettings": {"levelFinishedSettings": {"winRequirement": 3,
                          "standardCoinAward": 20, "coinLevelMultiplier": 2, "coinPodiumMultiplier": 3}},
                        "themeSettings": {"themes": [{"clientID": "theme_a", "order": 1}]}})");
        QNCore::Umbrella& umbrella = QNCore::Umbrella::Instance();
        umbrella.InitialiseHapticsUmbrella(&m_haptics);
        m_ads = skid::testing::FakeAds::Empty();
        umbrella.InitialiseAdsUmbrella(&m_ads);
        umbrella.InitialiseAudioUmbrella(&m_audio);
        m_player = &skid::testing::InstallGameSounds(m_engine.GetScene());
        // The controller's finish writes through GameManager, so pointing it at the fixture's
        // store lets tests read keys such as LevelResult0 directly.
        GameManager::SetPreferenceStore(m_store.get());

        skid::Resources& resources = m_engine.GetResources();
        resources.RegisterTemplate(UI::GameScreenManager::GetScreenName(UI::ScreenID::GAMEPLAY_SCREEN),
                                   [](skid::GameObject& root) { root.AddComponent<UI::Screen>(); });
        resources.RegisterTemplate(
            UI::GameScreenManager::GetScreenName(UI::ScreenID::LEVEL_COMPLETE), [](skid::GameObject& root) {
                // FinishSequence casts the new screen to IRaceResultsView before handing it the
                // position, so the template needs the real results screen; a plain UI::Screen
                // would leave it without one.
                root.AddComponent<LevelCompleteScreen>()->SetScreenID(UI::ScreenID::LEVEL_COMPLETE);
            });
        auto* canvas = m_engine.GetScene().CreateGameObject("Canvas")->AddComponent<skid::ui::Canvas>();
        UI::ScreenManager::Instance()->SetRootCanvas(canvas);
        // The finish replaces the current screen, so a gameplay screen is put on the stack for it
        // to replace.
        UI::GameScreenManager::PushScreen(UI::ScreenID::GAMEPLAY_SCREEN);

        TrackData first, second;
        first.clientID = "track_a";
        second.clientID = "track_b";
        for (TrackData* track : {&first, &second}) track->controlPoints = {{0, 0, 0}, {0, 0, 100}};
        // Two tracks, so that a win at index 0 has an index 1 to move on to.
        TrackManager::Instance()->SetCatalogue({first, second});
        Theme theme;
        theme.clientID = "theme_a";
        ThemeManager::Instance()->SetAllThemes({theme});
        // The fixture hands the controller no car, camera or spline. Placement therefore returns
        // early and the spline set-up keeps waiting, while the countdown, standings and finish
        // still run.
        m_controller = GameController::Instance();
        Ranking::Instance();
    }
    ~GameControllerSceneTest() override {
        // The store pointer and the time scale are static state that outlives the fixture: the
        // pointer is cleared while the store still exists, and full speed is restored after the
        // test that slows time.
        GameManager::SetPreferenceStore(nullptr);
        skid::Time::SetTimeScaleAndStep(1.0f);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) m_engine.Tick(STEP);
    }

    // The player's entry and `ahead` cars in front of it (none when `listed` is false).
    void Standings(int ahead, bool listed = true) {
        // Entries from an earlier call go first, so a test that loops over several standings does
        // not add them up.
        for (skid::GameObject* entry : m_entries) m_engine.GetScene().Destroy(entry);
        m_entries.clear();
        for (int i = 0; i < ahead; ++i) {
            m_entries.push_back(m_engine.GetScene().CreateGameObject("Ahead"));
            auto* car = m_entries.back()->AddComponent<RankedPlayer>();
            car->Init("Rival" + std::to_string(i), false);
            // Rivals score 900, 899 and so on against the player's 100, so `ahead` rivals put the
            // player in place ahead + 1.
            car->SetPoints(900 - i);
        }
        if (listed) {
            m_entries.push_back(m_engine.GetScene().CreateGameObject("Player"));
            auto* player = m_entries.back()->AddComponent<RankedPlayer>();
            player->Init("PLAYER", true);
            player->SetPoints(100);
        }
        // The controller reads the order of the previous sort, so without this frame a finish
        // would see the old standings.
        Frames(1);  // sorted at the end of the frame
    }
    std::vector<skid::GameObject*> m_entries;

    int Pulses() const { return static_cast<int>(m_haptics.Pulses().size()); }
    UI::ScreenID CurrentScreen() const {
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        return screen ? screen->GetScreenID() : UI::ScreenID::NONE;
    }

    skid::PhysicsWorld m_world{m_engine};
    QNCore::RecordingHaptics m_haptics;
    QNCore::RecordingAudio m_audio;
    CWSoundManager* m_player = nullptr;
    GameController* m_controller = nullptr;
};

TEST_F(GameControllerSceneTest, TheFinishPulsesThreeTimesThenStoresShowsAndAdvancesThenAsksForTheAd) {
    Standings(0);
    std::vector<std::string> order;
    int pulsesAtRaceOver = -1;
    double raceOverAt = -1.0;
    skid::Connection onRaceOver = GameplayEvents::RaceOver.Subscribe([&](int position) {
        order.push_back("RaceOver " + std::to_string(position));
        pulsesAtRaceOver = Pulses();
        raceOverAt = skid::Time::time();
    });
    const double finishedAt = skid::Time::time();
    m_controller->FinishedRace();

    // The coroutine runs up to its first wait inside FinishedRace, so no frame is needed for this
    // pulse.
    EXPECT_EQ(Pulses(), 1) << "the first pulse at once";
    Frames(10);  // 0.2 s
    EXPECT_EQ(Pulses(), 2);
    Frames(10);
    EXPECT_EQ(Pulses(), 3);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(TrackManager::GetIndex(), 0);
    // The third pulse is followed by a wait as well, so race over comes at 0.6 s and not together
    // with the pulse at 0.4 s.
    Frames(10);
    ASSERT_EQ(order, std::vector<std::string>{"RaceOver 1"});
    EXPECT_EQ(pulsesAtRaceOver, 3);
    EXPECT_NEAR(raceOverAt - finishedAt, 3 * GameController::HAPTIC_DELAY, 1e-6);
    for (const auto& pulse : m_haptics.Pulses()) EXPECT_EQ(pulse.type, QNCore::HapticType::MEDIUM);

    // The finish stays on show for a moment before the results replace it.
    const int finishMomentFrames = static_cast<int>(GameController::FINISH_MOMENT / STEP);
    // 1.6 s is 80 frames. Stopping at 78 stays short of the change, and the three frames after it
    // reach 81.
    Frames(finishMomentFrames - 2);
    EXPECT_NE(CurrentScreen(), UI::ScreenID::LEVEL_COMPLETE) << "the finish is still on show";
    Frames(3);
    const double resultsAt = skid::Time::time();
    EXPECT_EQ(m_store->GetInt("LevelResult0", -1), 1) << "the result of level 0";
    EXPECT_EQ(CurrentScreen(), UI::ScreenID::LEVEL_COMPLETE);
    const auto* results =
        dynamic_cast<LevelCompleteScreen*>(UI::ScreenManager::Instance()->GetCurrentScreen());
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->GetFinishedPosition(), 1);
    EXPECT_EQ(results->GetMoneyToGive(), 20) << "level 0's reward, worked out before the index moved on";
    EXPECT_EQ(TrackManager::GetIndex(), 1) << "a win moves on to the next track";
    EXPECT_EQ(m_useStats.GetNumberOfPlaysThisBoot(), 1);

    EXPECT_TRUE(m_ads.interstitials.empty());
    // 72 frames are 1.44 s; three more make 1.5 s.
    Frames(72);
    EXPECT_TRUE(m_ads.interstitials.empty()) << "not before 1.5 s";
    Frames(3);
    ASSERT_EQ(m_ads.interstitials.size(), 1u);
    EXPECT_EQ(m_ads.interstitials[0].location, GameController::BEFORE_RESULTS_LOCATION);
    EXPECT_NEAR(m_ads.interstitials[0].time - resultsAt, GameController::INTERSTITIAL_DELAY, 2 * STEP);
    EXPECT_EQ(Pulses(), 3);
}

// Runs the whole finish for each row, since the stored result and the index change only after the
// pulses and the finish moment.
TEST_F(GameControllerSceneTest, ThePlaceDecidesTheStateAndOnlyALostRaceKeepsTheLevel) {
    const struct {
        int ahead;
        bool listed;
        int position;
        int32_t indexAfter;
    } cases[] = {
        {0, true, 1, 1},   // won
        {2, true, 3, 1},   // passed: within the win requirement of 3
        {4, true, 5, 0},   // lost
        {2, false, 3, 1},  // not in the standings: last, behind the two listed cars
    };
    for (const auto& c : cases) {
        Standings(c.ahead, c.listed);
        // A row that wins or passes leaves the index at 1, so each row starts again from level 0.
        TrackManager::SetIndex(0);
        const int playsBefore = m_useStats.GetNumberOfPlaysThisBoot();
        m_controller->FinishedRace();
        // 31 frames cover the 0.6 s of pulses and 82 the finish moment, 113 against the 110
        // needed. The ad wait is still pending when the next row starts, but it touches none of
        // the values checked.
        Frames(31 + static_cast<int>(GameController::FINISH_MOMENT / STEP) + 2);
        EXPECT_EQ(m_controller->GetLastRaceResult()->position, c.position) << c.ahead;
        EXPECT_EQ(m_store->GetInt("LevelResult0", -1), c.position) << c.ahead;
        EXPECT_EQ(TrackManager::GetIndex(), c.indexAfter) << c.ahead;
        // indexAfter serves as the expected play count too: both are 1 when the race is not lost
        // and 0 when it is.
        EXPECT_EQ(m_useStats.GetNumberOfPlaysThisBoot() - playsBefore, c.indexAfter)
            << "a play counts unless lost";
        EXPECT_EQ(m_store->GetInt(GameManager::LEVEL_COMPLETED_KEY, 0), 1) << "completed, won or lost";
    }
}

// At a quarter speed the 150 frames are 3.0 real seconds but 0.75 game seconds, so a banner
// waiting in game time would still be up.
TEST_F(GameControllerSceneTest, TheBannerTakesThreeRealSecondsInSlowMotion) {
    skid::Time::SetTimeScaleAndStep(0.25f);
    std::vector<bool> shown;
    skid::Connection onBanner =
        GameplayEvents::LevelNumberSequence.Subscribe([&](bool show) { shown.push_back(show); });
    GameplayEvents::SendGameStartedEvent();
    EXPECT_EQ(shown, std::vector<bool>{true});
    const auto whooshes = [&] { return m_player->TimesPlayed(GameSounds::WHOOSH); };
    Frames(4);
    EXPECT_EQ(whooshes(), 0);
    Frames(1);  // 0.1 s of real time
    EXPECT_EQ(whooshes(), 1);
    // 149 frames in all, one short of the 0.1 s and 2.9 s waits together.
    Frames(144);
    EXPECT_EQ(shown.size(), 1u) << "still up at 2.98 s";
    Frames(1);  // 3.0 s
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
    // This is the absolute clock, so a frame ticked before the banner starts would break the
    // check.
    EXPECT_NEAR(skid::Time::time(), 0.75, 1e-3) << "a quarter of that in game time";
    EXPECT_NEAR(m_controller->RaceTime(), 0.0f, 1e-6f) << "the race clock starts as the banner closes";
}

// Picks clock values where truncating once and truncating twice give different seconds.
TEST_F(GameControllerSceneTest, TheGameOverEventSendsItsParametersInOrderWithTheTimeTruncatedOnce) {
    Standings(1);
    m_analytics.Clear();
    // One frame from Standings, these 25 and the banner's 150 make 176 frames, so the banner
    // closes at 3.52 s.
    Frames(25);  // the banner will close half-way through a second of the clock
    GameplayEvents::SendGameStartedEvent();
    Frames(150);
    const double bannerClosed = skid::Time::fixedTime();
    ASSERT_NEAR(bannerClosed - std::floor(bannerClosed), 0.52, 1e-3);
    // The finish falls at 3.52 + 47.9 = 51.42 s. Truncating the difference gives 47, while 51 - 3
    // would give 48.
    Frames(2395);  // 47.9 s more
    m_controller->FinishedRace();

    // The event is sent inside FinishedRace, before the finish coroutine starts, so it can be
    // looked up without another frame.
    const auto sent =
        std::find_if(m_analytics.Events().begin(), m_analytics.Events().end(),
                     [](const auto& event) { return event.name == GameController::GAME_OVER_STATS_EVENT; });
    ASSERT_NE(sent, m_analytics.Events().end());
    std::vector<std::string> keys;
    for (const auto& [key, value] : sent->params) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"level_number", "level_id", "time", "position", "speed_level",
                                              "bonus_level", "offline_level", "currency_earned", "theme_id",
                                              "cosmetic_id"}));
    const QNCore::AnalyticsParams& params = sent->params;
    EXPECT_EQ(params.Find("level_number")->AsInt(), 0);
    EXPECT_EQ(params.Find("level_id")->AsString(), "track_a");
    EXPECT_EQ(params.Find("time")->AsInt(), 47) << "not 48, the difference of two truncated clocks";
    EXPECT_EQ(params.Find("position")->AsInt(), 2);
    EXPECT_EQ(params.Find("currency_earned")->AsInt(), 20);
    EXPECT_EQ(params.Find("theme_id")->AsString(), "theme_a");
    EXPECT_EQ(params.Find("speed_level")->AsInt(), 0);
}

}  // namespace
}  // namespace QNGameplay
