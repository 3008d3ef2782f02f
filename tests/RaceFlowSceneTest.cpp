// End to end: the game from its first scene, played headless by the autopilot through the real
// screens, race code, physics and saved data.

#include "autopilot/Autopilot.h"
#include "boot/Bootstrap.h"
#include "camera/CameraController.h"
#include "cars/AICarManager.h"
#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/RankedPlayer.h"
#include "core/Tessam.h"
#include "core/savedata/SaveDataManager.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/storage/PreferenceStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Animator.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/SystemBack.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "progression/CoinUtils.h"
#include "progression/ProjectSaveDataInterface.h"
#include "progression/SimpleBank.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "scenes/GameSession.h"
#include "screens/BankDisplay.h"
#include "screens/GameScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/LogoScreenController.h"
#include "screens/PausePopUp.h"
#include "screens/PositionNumber.h"
#include "screens/StartScreen.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"
#include "ui/popups/PopUpBase.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using QNGameplay::GameplayEvents;
using QNGameplay::RaceResult;
using UI::ScreenID;

// 14400 frames, four minutes of play at 60 frames a second. It is the default limit of RunUntil,
// so a stuck race fails its test instead of hanging it.
constexpr int MAX_RACE_FRAMES = 60 * 240;  // real seconds of a race that has got stuck
// A fixed start for the calendar, so that what a run does cannot depend on the day it is run.
constexpr int64_t START_TIME_MS = 1766000000000;

// One install of the game on its own data directory: boot, the autopilot, and what the race
// reported.
class Install {
public:
    // A second Install on the same directory acts as the next launch. The first one must be gone
    // by then, which the tests arrange with an inner block.
    explicit Install(const std::filesystem::path& dataDir, uint64_t seed = 1)
        : m_session({.dataDirectory = dataDir,
                     .assetsDirectory = SKIDLINE_ASSETS_DIR,
                     .seed = seed,
                     .autopilot = true,
                     .calendarStartMilliseconds = START_TIME_MS,
                     .afterFrame = [this] { NoteScreen(); }}) {
        // Subscribed before Start, so no race can end unheard. The result is copied and the bar
        // read inside the event, because the game screen that holds the bar is replaced soon
        // after.
        m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) {
            m_results.push_back(*QNGameplay::GameController::Instance()->GetLastRaceResult());
            m_barAtRaceOver = BarFill();
        });
        // EXPECT and not ASSERT, because ASSERT returns from the function with a value and a
        // constructor cannot do that.
        EXPECT_EQ(m_session.Start(), QNScenes::GameSession::StartResult::PLAYING);
    }
    // The process ends without the quit's save, as a kill in the background ends it.
    void KillInsteadOfQuitting() { m_session.EndAsKilled(); }

    void Frames(int count) { m_session.Tick(count); }
    // Runs until `done` or `maxFrames`; false when it never came.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = MAX_RACE_FRAMES) {
        return m_session.TickUntil(done, maxFrames);
    }
    // Waits for one more result than there was at the call, so an earlier race does not satisfy
    // it. It returns on the frame of RaceOver, while the game screen is still up.
    bool FinishRace() {
        const size_t before = m_results.size();
        return RunUntil([&] { return m_results.size() > before; });
    }
    // The results replace the game screen a moment after the finish.
    bool ResultsUp() {
        // Allows 300 frames, five seconds, for the switch of screens.
        return RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 5);
    }
    // Works through the autopilot, which presses Collect on the results. A test that has stopped
    // the autopilot must set it playing again before calling this.
    bool BackToStart() {
        return RunUntil([&] { return Screen() == ScreenID::START_SCREEN; });
    }
    // The autopilot presses the logo's button as a player would; false when the logo stays.
    bool PassTheLogo() {
        // One frame first, so that the logo is on show. Otherwise the wait below could find no
        // logo and end at once.
        Frames(1);
        return RunUntil([&] { return Current<QNGameplay::LogoScreenController>() == nullptr; }, 60 * 3);
    }

    // NONE stands for no manager, for no screen and also for the logo. PassTheLogo therefore tests
    // the type of the screen instead of its ID. Find is used because the frame hook may ask before
    // a manager exists.
    ScreenID Screen() const {
        const UI::ScreenManager* screens = UI::ScreenManager::Find();
        const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
        return screen ? screen->GetScreenID() : ScreenID::NONE;
    }
    // Null when the screen on show is of another type. The pointer is good only while that screen
    // stays up, so ask again after a step that may replace it.
    template <typename T>
    T* Current() const {
        return dynamic_cast<T*>(UI::ScreenManager::Instance()->GetCurrentScreen());
    }
    QNGameplay::Car& PlayerCar() const { return *QNGameplay::GameController::Instance()->GetCar(); }
    int64_t Money() const { return QNGameplay::SimpleBank::Instance()->Money(); }
    // Reads the running game's own store. -1 means the key was never written, which a stored
    // finishing place cannot be.
    int32_t Preference(const std::string& key) const {
        return QNCore::Bootstrap::Instance()->GetPreferenceStore()->GetInt(key, -1);
    }
    // The gameplay screen's progress bar; -1 without one.
    float BarFill() const {
        // Each step of the lookup may find nothing, as on the start screen, so the value -1 is
        // kept apart from an empty bar's 0.
        const auto* bar = m_session.GetScene().Find("LevelBar");
        const auto* fill = bar ? bar->GetTransform().Find("Fill") : nullptr;
        return fill ? fill->GetGameObject().GetComponent<skid::ui::Image>()->GetFillAmount() : -1.0f;
    }
    uint64_t StateHash() { return QNScenes::GameStateHash(m_session.GetScene()); }
    skid::ScriptedPointer& Pointer() { return m_session.GetEngine().GetScriptedPointer(); }
    // Presses a control by name without the pointer or the autopilot. It returns false when there
    // is no such control to press, which one test uses to show that the results are gone.
    bool Press(const std::string& control) { return skid::ui::EventSystem::Current()->PressControl(control); }
    // Whether the race camera has the player's car in its picture now.
    bool CameraSeesTheCar() const {
        const skid::Camera* camera = QNGameplay::GameController::Instance()->Camera();
        const glm::vec3 at = camera->WorldToViewportPoint(PlayerCar().GetTransform().GetPosition());
        // The depth has to be checked too, because a point behind the camera can still project to
        // x and y between 0 and 1. Only the car's origin is tested, not its whole outline.
        return at.z > 0.0f && at.x > 0.0f && at.x < 1.0f && at.y > 0.0f && at.y < 1.0f;
    }
    // The race camera's viewing camera, which the rig's animations move within the rig.
    glm::vec3 ViewOffsetInRig() const {
        return QNGameplay::GameController::Instance()->Camera()->GetTransform().GetLocalPosition();
    }
    skid::Scene& Scene() { return m_session.GetScene(); }

    const std::vector<RaceResult>& Results() const { return m_results; }
    const std::vector<ScreenID>& ScreensSeen() const { return m_screensSeen; }
    float BarAtRaceOver() const { return m_barAtRaceOver; }
    QNGameplay::Autopilot& Autopilot() { return *m_session.GetAutopilot(); }

private:
    void NoteScreen() {
        const ScreenID screen = Screen();
        // Runs after each frame but adds an entry only when the screen changes, so the list is the
        // road taken and not a frame count. A screen replaced by another with the same ID adds
        // nothing.
        if (m_screensSeen.empty() || m_screensSeen.back() != screen) m_screensSeen.push_back(screen);
    }

    // Made first: its frame hook reaches the members below from the first frame on, once they are.
    QNScenes::GameSession m_session;
    // Declared after the session, so it is destroyed before it: members go in reverse order.
    skid::Connection m_onRaceOver;
    std::vector<RaceResult> m_results;
    std::vector<ScreenID> m_screensSeen;
    float m_barAtRaceOver = -1.0f;
};

// Changes the saved data of a game that is not running, as a run cut short between two saves
// leaves it.
void EditSavedData(const std::filesystem::path& dataDir,
                   const std::function<void(QNCore::SaveData::SaveDataManager&)>& edit) {
    // Opens the same file the game uses. No Install may be running on the directory, or its own
    // save could overwrite the edit.
    skid::PreferenceStore store(dataDir / QNCore::Bootstrap::PREFERENCES_FILE);
    QNGameplay::ProjectSaveDataInterface buckets;
    QNCore::SaveData::SaveDataManager saved(store);
    ASSERT_TRUE(saved.Initialise(&buckets));
    edit(saved);
    // The edit changes the data in memory; without this save the next Install would not see it.
    ASSERT_TRUE(saved.Save());
}

// The first race is the tutorial's, which replaces the drag hint and holds the game still at its
// corners. Tests of the plain race play it through and race the second track.
void PastTheTutorialRace(Install& game) {
    // Leaves the game on the start screen with the second track next. The tutorial's result stays
    // in Results() at index 0, so the race that follows is at index 1.
    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.BackToStart());
}

// Cars that stay ahead of the player all race, so the player's place is `count` + 1.
void CarsAhead(skid::Scene& scene, int count) {
    for (int i = 0; i < count; ++i) {
        auto* car = scene.CreateGameObject("Rival")->AddComponent<QNGameplay::RankedPlayer>();
        car->Init("Rival" + std::to_string(i), false);
        // The points fall by one per rival so that no two tie. Four rivals get FINISHED_POINTS
        // down to FINISHED_POINTS - 3, and the player comes fifth.
        car->SetPoints(QNGameplay::Car::FINISHED_POINTS - i);
    }
}

TEST(RaceFlow, AFreshInstallRacesFromTheLogoThenCollectsTheRewardShownAndRacesTheNextTrack) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    game.Frames(1);
    EXPECT_NE(game.Current<QNGameplay::LogoScreenController>(), nullptr) << "a launch opens on the logo";
    ASSERT_TRUE(game.RunUntil([&] { return game.Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3))
        << "the logo's button takes a new player straight into the first race";
    EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 0);
    // The flick is counted before the car has gained any ground, which is the moment to find the
    // bar at exactly 0.
    ASSERT_TRUE(game.RunUntil([&] { return game.Autopilot().GetFlickCount() == 1; }));
    EXPECT_FLOAT_EQ(game.BarFill(), 0.0f) << "empty until the car moves";
    ASSERT_TRUE(game.RunUntil([&] { return game.PlayerCar().GetPercentThroughRace() > 0.5f; }));
    // One more frame lets the bar catch up with the position that ended the wait.
    game.Frames(1);
    EXPECT_GT(game.BarFill(), 0.5f);
    EXPECT_LT(game.BarFill(), 1.0f);

    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.ResultsUp());
    // A copy, because the second race adds to the vector and may move its elements.
    const RaceResult first = game.Results().at(0);
    EXPECT_EQ(first.level, 0);
    EXPECT_EQ(first.trackID, "track_01");
    EXPECT_EQ(first.position, 1) << "alone on the track";
    EXPECT_GT(first.raceTime, 1.0f);
    EXPECT_FLOAT_EQ(game.BarAtRaceOver(), 1.0f) << "the progress bar fills at the finish";
    EXPECT_EQ(game.Preference("LevelResult0"), 1) << "the result is stored";
    // The level moves on at the finish, before Collect is pressed. The test of the killed and quit
    // runs relies on this.
    EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 1);

    ASSERT_EQ(game.Screen(), ScreenID::LEVEL_COMPLETE);
    const auto* results = game.Current<QNGameplay::LevelCompleteScreen>();
    const int32_t shown = results->GetMoneyToGive();
    EXPECT_EQ(shown, first.coins);
    const skid::Transform* earned = results->GetTransform().Find("Panel/MoneyEarned");
    ASSERT_NE(earned, nullptr);
    // The reward counts up to its amount.
    const auto* display = earned->GetGameObject().GetComponent<QNGameplay::BankDisplay>();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetTargetValue(), shown);
    // Read before Collect, so the difference is the payout alone.
    const int64_t before = game.Money();
    ASSERT_TRUE(game.BackToStart());
    EXPECT_EQ(game.Money() - before, shown) << "collect pays what the screen showed";

    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.ResultsUp());
    const RaceResult second = game.Results().at(1);
    EXPECT_EQ(second.level, 1);
    EXPECT_EQ(second.trackID, "track_02");
    const std::vector<ScreenID> road{ScreenID::NONE /* the logo */, ScreenID::GAMEPLAY_SCREEN,
                                     ScreenID::LEVEL_COMPLETE,      ScreenID::START_SCREEN,
                                     ScreenID::GAMEPLAY_SCREEN,     ScreenID::LEVEL_COMPLETE};
    // Compares the whole road, so a screen flashing up in between for even one frame would fail
    // here.
    EXPECT_EQ(game.ScreensSeen(), road);
}

// The session event names the screen on show: the screens sit on their own canvas, not the popup
// canvas, and were never found.
TEST(RaceFlow, TheSessionEventNamesTheScreenOnShow) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.RunUntil([&] { return game.Screen() == ScreenID::LEVEL_COMPLETE; }));
    game.Frames(30);
    // Made after the race so that it records none of the race's events. The single event expected
    // below is then the one the pause sends.
    QNCore::ScopedRecordingAnalytics analytics;
    game.Scene().GetEngine().SetPaused(true);
    ASSERT_EQ(analytics->Events().size(), 1u);
    const QNCore::JsonValue* screen = analytics->Events()[0].params.Find("screen_name");
    ASSERT_NE(screen, nullptr) << "no screen named";
    EXPECT_EQ(screen->AsString(),
              UI::ScreenManager::Instance()->GetCurrentScreen()->GetGameObject().GetName());
    game.Scene().GetEngine().SetPaused(false);
}

TEST(RaceFlow, ALostRacePaysSkipsTheGiftAndReplaysTheLevel) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    // Added before the first frame, so the rivals are ranked for the whole race.
    CarsAhead(game.Scene(), 4);
    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.ResultsUp());
    const RaceResult lost = game.Results().at(0);
    EXPECT_EQ(lost.position, 5);
    EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 0) << "the level stays";
    EXPECT_EQ(game.Current<QNGameplay::LevelCompleteScreen>()->GetFinishedState(),
              QNGameplay::RaceHelpers::FinishedState::LOST);

    const int64_t before = game.Money();
    // Taken on the results screen and compared after Collect, because a gift step would happen on
    // the way back to the start.
    const int32_t giftCount =
        QNCore::Tessam::GetInt(QNGameplay::CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 0);
    ASSERT_TRUE(game.BackToStart());
    EXPECT_EQ(game.Money() - before, QNGameplay::CoinUtils::GetCoinsForFinishingInPos(5));
    EXPECT_GT(game.Money(), before) << "a lost race still pays";
    EXPECT_EQ(QNCore::Tessam::GetInt(QNGameplay::CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 0), giftCount)
        << "no gift step";

    // The autopilot starts this race from the start screen. Its level of 0 shows that losing left
    // the player on the same track.
    ASSERT_TRUE(game.FinishRace());
    EXPECT_EQ(game.Results().at(1).trackID, lost.trackID) << "the same level again";
    EXPECT_EQ(game.Results().at(1).level, 0);
}

TEST(RaceFlow, AFallStartsTheRaceAgainAndItCanStillBeFinished) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    // A second for the car to settle on the line, so that its position is a fair reference for the
    // restart.
    game.Frames(60);
    const glm::vec3 startLine = game.PlayerCar().GetTransform().GetPosition();
    ASSERT_TRUE(game.RunUntil([&] { return game.Autopilot().GetFlickCount() >= 2; }));
    int restarts = 0, starts = 0;
    // Subscribed after the first start, so both counters cover just the restart that the fall
    // brings.
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { ++restarts; });
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    game.PlayerCar().GetTransform().SetPosition({300.0f, 5.0f, 100.0f});  // pushed right off the track
    ASSERT_TRUE(game.RunUntil([&] { return starts == 1; }, 60 * 5));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(game.Screen(), ScreenID::GAMEPLAY_SCREEN) << "the gameplay screen anew, with its start lights";
    EXPECT_EQ(game.PlayerCar().State(), QNGameplay::Car::CarState::WAITING_FOR_START);
    EXPECT_LT(glm::distance(game.PlayerCar().GetTransform().GetPosition(), startLine), 0.5f)
        << "back on the line";
    // An exact comparison: any speed kept from the fall would let the car creep off the line
    // during the countdown.
    EXPECT_EQ(game.PlayerCar().GetRigidbody()->GetVelocity(), glm::vec3(0.0f));

    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.ResultsUp());
    EXPECT_EQ(game.Results().at(0).position, 1);
    EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 1);
    // Still one: finishing and showing the results must not restart the game a second time.
    EXPECT_EQ(restarts, 1);
}

TEST(RaceFlow, AFallDuringADragStartsTheRaceAgainAtNormalSpeed) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    PastTheTutorialRace(game);
    // The count carries on from the tutorial race, so two more flicks are asked for instead of a
    // total of two.
    const int flicks = game.Autopilot().GetFlickCount();
    ASSERT_TRUE(game.RunUntil([&] { return game.Autopilot().GetFlickCount() >= flicks + 2; }));
    game.Autopilot().SetPlaying(false);
    // The autopilot may be in the middle of a drag when it is stopped. The scripted thumb has to
    // wait until the pointer is up, or the two would mix into one gesture.
    ASSERT_TRUE(game.RunUntil([] { return !skid::Input::Pointer().held; }, 60));
    skid::ScriptedPointer& thumb = game.Scene().GetEngine().GetScriptedPointer();
    thumb.Press({270.0f, 400.0f});
    // Puts the press and the move in separate frames, so the drag has a starting point to be
    // measured from.
    thumb.NextFrame();
    thumb.MoveTo({270.0f, 300.0f});
    game.Frames(3);
    ASSERT_FLOAT_EQ(skid::Time::timeScale(), 0.25f) << "the drag slows the game";

    // The negative values mean "not yet". The wait below uses this for readyAt, and a missing
    // start would fail the comparison with 1.
    float scaleAtRestart = -1.0f;
    double startedAt = -1.0, readyAt = -1.0;
    // The thumb is held through the whole fall and let go in the restart event itself, the moment
    // at which a leftover slow motion could survive.
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { thumb.Release(); });
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] {
        scaleAtRestart = skid::Time::timeScale();
        startedAt = skid::Time::unscaledTime();
    });
    skid::Connection onReady =
        GameplayEvents::CameraReady.Subscribe([&] { readyAt = skid::Time::unscaledTime(); });
    game.PlayerCar().GetTransform().SetPosition({300.0f, 5.0f, 100.0f});  // off the track, still dragging
    ASSERT_TRUE(game.RunUntil([&] { return readyAt >= 0.0; }, 60 * 20));
    EXPECT_FLOAT_EQ(scaleAtRestart, 1.0f) << "no slow motion left over from the fall";
    // Unscaled time runs on regardless of the game's speed. At a scale of 0.25 the camera's move
    // would take four times as long and miss the two seconds.
    EXPECT_LT(readyAt - startedAt, 2.0) << "the camera's start move at its normal pace";
}

TEST(RaceFlow, TheResultsWaitForThePlayerWhateverTheFinishedCarDoes) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.FinishRace());
    // Without the autopilot nobody presses Collect, so a change of screen in the next half minute
    // would be the game's own doing.
    game.Autopilot().SetPlaying(false);
    int starts = 0;
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    game.Frames(60 * 30);
    EXPECT_EQ(game.Screen(), ScreenID::LEVEL_COMPLETE) << "half a minute later";
    EXPECT_EQ(starts, 0);
    game.Autopilot().SetPlaying(true);
    ASSERT_TRUE(game.BackToStart());
    EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 1);
}

TEST(RaceFlow, AfterCollectTheOldFieldIsGoneFromTheStartScreen) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.BackToStart());
    // The tutorial race has no opponents, so a second race is needed to have a field that can be
    // left behind.
    ASSERT_TRUE(game.FinishRace());
    auto* opponents = QNGameplay::AICarManager::Instance();
    ASSERT_FALSE(opponents->GetAICars().empty()) << "the second level has a field";

    bool collected = false;
    // Marks the moment of Collect, since the restart follows from it. The field is looked at one
    // frame later and again once the start screen is up.
    skid::Connection onRestart = GameplayEvents::RestartedGame.Subscribe([&] { collected = true; });
    ASSERT_TRUE(game.RunUntil([&] { return collected; }));
    game.Frames(1);
    EXPECT_TRUE(opponents->GetAICars().empty());
    EXPECT_EQ(game.Scene().FindObjectsOfType<QNGameplay::Car>().size(), 1u) << "the player's car alone";
    ASSERT_TRUE(game.BackToStart());
    EXPECT_EQ(game.Scene().FindObjectsOfType<QNGameplay::Car>().size(), 1u);
}

TEST(RaceFlow, AFinishedCarThatFallsOffLeavesTheResultsUpForCollect) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.FinishRace());
    // Subscribed after the finish, so any count at all is a restart caused by the fall.
    int starts = 0;
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    game.Autopilot().SetPlaying(false);
    game.PlayerCar().GetTransform().SetPosition({300.0f, 5.0f, 100.0f});  // driven on off the track
    game.Frames(60 * 10);
    EXPECT_EQ(game.Screen(), ScreenID::LEVEL_COMPLETE);
    EXPECT_EQ(starts, 0) << "no restart after a fall once the car has finished";

    const int64_t before = game.Money();
    game.Autopilot().SetPlaying(true);
    ASSERT_TRUE(game.BackToStart());
    EXPECT_EQ(game.Money() - before, game.Results().at(0).coins);
    // The car was left far off the track, so a finished race also proves that it was put back and
    // drives.
    ASSERT_TRUE(game.FinishRace()) << "the car races again from the start line";
    EXPECT_EQ(game.Results().at(1).level, 1);
}

TEST(RaceFlow, TheRewardOnTheResultsIsPaidExactlyOnceWhetherCollectedQuitOrKilled) {
    enum class End { QUIT_ON_RESULTS, KILLED_ON_RESULTS, KILLED_AFTER_COLLECT };
    // The reward is held from the finish until it is collected. Each ending stops the game at a
    // different point of that: a quit with its save, a kill before payment and a kill after it.
    for (const End end : {End::QUIT_ON_RESULTS, End::KILLED_ON_RESULTS, End::KILLED_AFTER_COLLECT}) {
        SCOPED_TRACE(static_cast<int>(end));
        skid::testing::TempDir dir;
        int32_t reward = 0;
        {
            Install game(dir.Path());
            ASSERT_TRUE(game.FinishRace());
            ASSERT_TRUE(game.ResultsUp());
            reward = game.Current<QNGameplay::LevelCompleteScreen>()->GetMoneyToGive();
            ASSERT_GT(reward, 0);
            // A new install starts with no money, so after Collect the balance is the reward
            // itself.
            if (end == End::KILLED_AFTER_COLLECT) {
                ASSERT_TRUE(game.BackToStart());
                ASSERT_EQ(game.Money(), reward);
            } else {
                // The autopilot would press Collect by itself, so it is stopped to keep the reward
                // unpaid.
                game.Autopilot().SetPlaying(false);
                game.Frames(30);
                ASSERT_EQ(game.Money(), 0) << "not paid before Collect";
            }
            // The plain quit needs no call: the Install ends with the block, and its destruction
            // is the quit.
            if (end != End::QUIT_ON_RESULTS) game.KillInsteadOfQuitting();
        }
        Install again(dir.Path());
        ASSERT_TRUE(again.PassTheLogo());
        EXPECT_EQ(again.Screen(), ScreenID::START_SCREEN) << "the level moved on: no replay";
        EXPECT_EQ(QNGameplay::TrackManager::GetIndex(), 1);
        EXPECT_EQ(again.Money(), reward);
        // Stopped so that it does not start a race and earn more. The second look after 60 frames
        // would catch a payment that comes late.
        again.Autopilot().SetPlaying(false);
        again.Frames(60);
        EXPECT_EQ(again.Money(), reward) << "and only once";
    }
}

TEST(RaceFlow, ARaceReplayedAfterAKillThatLostTheLevelsMoveStepsTheDifficultyOnce) {
    skid::testing::TempDir dir;
    // Lives outside the block because it is compared with the second Install, after the first has
    // ended.
    float stepped = 0.0f;
    {
        Install game(dir.Path());
        ASSERT_TRUE(game.FinishRace());
        ASSERT_TRUE(game.BackToStart());
        // Taken after the tutorial race, so the change measured is the second level's alone.
        const float before = QNGameplay::AICarManager::Difficulty();
        ASSERT_TRUE(game.FinishRace());  // the second level, with a field
        ASSERT_TRUE(game.ResultsUp());
        ASSERT_EQ(QNGameplay::TrackManager::GetIndex(), 2) << "passed";
        stepped = QNGameplay::AICarManager::Difficulty();
        ASSERT_NE(stepped, before);
        game.KillInsteadOfQuitting();
    }
    // Killed after the difficulty's save and before the level's move reached the disk.
    EditSavedData(dir.Path(), [](QNCore::SaveData::SaveDataManager& saved) {
        // Puts back index 1, the level just raced, while the stepped difficulty stays as saved.
        // The held reward goes to 0 as well, because in that cut-short run it would not have been
        // written either.
        saved.SetInt(QNGameplay::TrackManager::TRACK_INDEX_KEY, {}, 1);
        saved.SetLong(QNGameplay::SimpleBank::HELD_REWARD_KEY, {}, 0);
    });
    Install again(dir.Path());
    ASSERT_TRUE(again.FinishRace());
    EXPECT_EQ(again.Results().at(0).level, 1) << "the same level again";
    EXPECT_FLOAT_EQ(QNGameplay::AICarManager::Difficulty(), stepped) << "its result was counted already";
    ASSERT_TRUE(again.BackToStart());
    // The counterpart of the check above: it shows that the difficulty still moves for a new level
    // and has not simply stopped changing.
    ASSERT_TRUE(again.FinishRace());
    EXPECT_NE(QNGameplay::AICarManager::Difficulty(), stepped) << "the next level's result counts";
}

TEST(RaceFlow, TheSameSeedPlaysTheSameRacesToTheSameState) {
    const auto play = [](uint64_t seed) {
        skid::testing::TempDir dir;
        Install game(dir.Path(), seed);
        // EXPECT, not ASSERT, because this lambda returns a value.
        for (int race = 0; race < 2; ++race) {
            EXPECT_TRUE(game.FinishRace());
            EXPECT_TRUE(game.BackToStart());
        }
        // One string per race from track, place and time. std::to_string writes six decimals, so a
        // small drift in the physics already shows.
        std::vector<std::string> order;
        for (const RaceResult& result : game.Results())
            order.push_back(result.trackID + " " + std::to_string(result.position) + " " +
                            std::to_string(result.raceTime));
        // The hash is taken while the game is still running, so it covers the state of the scene
        // after the second race.
        return std::make_pair(order, game.StateHash());
    };
    const auto first = play(7);
    const auto second = play(7);
    // Guards the comparison below: two empty lists would be equal as well.
    EXPECT_EQ(first.first.size(), 2u);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(first.second, second.second);
}

using QNCore::UI::PopUpBase;
using QNGameplay::CameraController;
using QNGameplay::GameScreen;
using QNGameplay::PausePopUp;

// Returns "(none)" for a missing object as well as for one without text, so a failed comparison
// prints what was found instead of crashing.
std::string TextAt(const skid::Transform& root, const std::string& path) {
    const skid::Transform* found = root.Find(path);
    const auto* text = found ? found->GetGameObject().GetComponent<skid::ui::Text>() : nullptr;
    return text ? text->GetText() : std::string("(none)");
}

TEST(RaceFlow, TheFinishIsOnShowForAMomentBeforeTheResults) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.FinishRace());
    // The frame of RaceOver: the game screen is still up, and shows the finish.
    const auto* screen = game.Current<GameScreen>();
    ASSERT_NE(screen, nullptr) << "the game screen stays for the finish";
    EXPECT_TRUE(screen->IsFinishedSequenceShown());
    EXPECT_EQ(TextAt(screen->GetTransform(), "FinishedSequence/Position"), "1st");
    EXPECT_FLOAT_EQ(game.BarFill(), 1.0f);
    const auto* position = screen->GetTransform().Find("PositionNumber");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetGameObject().GetComponent<skid::ui::Animator>()->GetCurrentStateName(),
              QNGameplay::PositionNumber::ANIM_OUTRO);
    const CameraController* rig = QNGameplay::GameController::Instance()->GetCameraController();
    EXPECT_EQ(rig->GetComponent<skid::ui::Animator>()->GetCurrentStateName(), CameraController::STATE_FINISH);

    int frames = 0, outOfView = 0;
    // Looks at the car before each step, so the frame of the finish itself is included. The limit
    // of 300 frames ends the loop if the results never come.
    while (game.Screen() == ScreenID::GAMEPLAY_SCREEN && frames < 60 * 5) {
        outOfView += game.CameraSeesTheCar() ? 0 : 1;
        game.Frames(1);
        ++frames;
    }
    EXPECT_EQ(outOfView, 0) << "the car is seen crossing the line";
    // Turns the counted frames into seconds at 60 a second. The margin of 0.05 is three frames.
    EXPECT_NEAR(frames / 60.0f, QNGameplay::GameController::FINISH_MOMENT, 0.05f) << frames << " frames";
    ASSERT_EQ(game.Screen(), ScreenID::LEVEL_COMPLETE);
    EXPECT_GT(game.ViewOffsetInRig().z, 5.0f) << "the camera swooped in towards the car";
    const skid::Transform* retry = game.Current<QNGameplay::LevelCompleteScreen>()->GetTransform().Find(
        QNGameplay::LevelCompleteScreen::RETRY_BUTTON);
    ASSERT_NE(retry, nullptr);
    EXPECT_FALSE(retry->GetGameObject().IsActiveSelf()) << "a won level offers no retry";

    ASSERT_TRUE(game.BackToStart());
    // An exact zero: an offset left by the finish animation would carry over into the next race's
    // view.
    EXPECT_EQ(game.ViewOffsetInRig(), glm::vec3(0.0f)) << "the start line's pose again";
}

TEST(RaceFlow, AFallSaysSoAndTheRestartedRaceKeepsTheCarInView) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    ASSERT_TRUE(game.RunUntil([&] { return game.Autopilot().GetFlickCount() >= 2; }));
    int starts = 0;
    bool racing = false;
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    skid::Connection onRace = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    game.PlayerCar().GetTransform().SetPosition({300.0f, 5.0f, 100.0f});  // pushed right off the track
    // This pointer serves until the restart, which puts up another screen. After that the screen
    // has to be fetched again.
    const auto* screen = game.Current<GameScreen>();
    ASSERT_NE(screen, nullptr);
    // No frame has run since the car was moved, so the message must not be there yet.
    EXPECT_FALSE(screen->IsFellOffMessageShown());
    ASSERT_TRUE(
        game.RunUntil([&] { return game.PlayerCar().State() == QNGameplay::Car::CarState::FALLING; }, 120));
    // One more frame for the screen to react to the car's new state.
    game.Frames(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsFellOffMessageShown());
    EXPECT_EQ(TextAt(screen->GetTransform(), "FellOffMessage/Text"), "You fell off!");
    int shownFrames = 0;
    while (starts == 0 && shownFrames < 60 * 5) {
        // Fetches the screen on each pass, because the step that raises `starts` also replaces it.
        EXPECT_TRUE(game.Current<GameScreen>()->IsFellOffMessageShown()) << shownFrames;
        game.Frames(1);
        ++shownFrames;
    }
    ASSERT_EQ(starts, 1);
    EXPECT_GT(shownFrames, 60) << "long enough to read";
    EXPECT_FALSE(game.Current<GameScreen>()->IsFellOffMessageShown()) << "a fresh screen for the countdown";

    // From the countdown on the camera has the car in its picture, never the start wall alone.
    int outOfView = 0;
    for (int frame = 0; frame < 60 * 6 && !racing; ++frame) {
        outOfView += game.CameraSeesTheCar() ? 0 : 1;
        game.Frames(1);
    }
    // Tells a loop that ended with the start of the race from one that ran out of its 360 frames.
    EXPECT_TRUE(racing);
    EXPECT_EQ(outOfView, 0);
}

TEST(RaceFlow, AfterTheTutorialRaceTheScreenSaysDragToAimUntilTheRacesFirstFlick) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    PastTheTutorialRace(game);
    bool racing = false;
    skid::Connection onRace = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    // From here the test plays by hand. The autopilot would flick at once and take the hint away
    // before it could be checked.
    game.Autopilot().SetPlaying(false);
    game.Frames(30);
    ASSERT_TRUE(game.Press(QNGameplay::StartScreen::PLAY_BUTTON));
    ASSERT_TRUE(game.RunUntil([&] { return game.Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
    game.Frames(2);
    EXPECT_FALSE(game.Current<GameScreen>()->IsDragHintShown()) << "not over the countdown";
    int outOfView = 0;
    ASSERT_TRUE(game.RunUntil([&] {
        // Counting inside the condition samples the picture each time the wait checks it, through
        // the whole countdown.
        outOfView += game.CameraSeesTheCar() ? 0 : 1;
        return racing;
    }));
    EXPECT_EQ(outOfView, 0) << "the first countdown shows the car too";
    game.Frames(1);
    const auto* screen = game.Current<GameScreen>();
    EXPECT_TRUE(screen->IsDragHintShown());
    EXPECT_EQ(TextAt(screen->GetTransform(), "DragHint/Text"), "Drag to aim");

    // The first flick's minimum drag was learnt in the tutorial race: here every drag the arrow
    // answers would boost.
    const QNGameplay::BoostArrow& arrow = *game.PlayerCar().GetBoostArrow();
    const glm::vec2 touch{270.0f, 500.0f};
    // Drags upwards: y falls as the distance grows, so 40 puts the pointer at 460 and 170 at 330.
    // Distances are from the first touch, not from the last position.
    const auto dragTo = [&](float pixels) {
        game.Pointer().MoveTo(touch + glm::vec2(0.0f, -pixels));
        game.Frames(1);
    };
    game.Pointer().Press(touch);
    game.Frames(1);
    // The last value is shorter than the one before it, so the arrow must also keep answering
    // while the thumb moves back.
    for (float pixels : {40.0f, 90.0f, 170.0f, 60.0f}) {
        dragTo(pixels);
        EXPECT_GT(arrow.GetSize(), 0.0f) << pixels << " px: the arrow answers every drag";
        EXPECT_TRUE(arrow.ShowsCounts()) << pixels << " px";
    }
    EXPECT_TRUE(screen->IsDragHintShown()) << "until the race's first flick";
    // Letting go is the flick: the car drives off, the arrow shrinks to nothing and the hint goes.
    game.Pointer().Release();
    game.Frames(2);
    EXPECT_EQ(game.PlayerCar().State(), QNGameplay::Car::CarState::DRIVING);
    EXPECT_FLOAT_EQ(arrow.GetSize(), 0.0f);
    EXPECT_FALSE(screen->IsDragHintShown()) << "learnt";
}

TEST(RaceFlow, BackPausesTheRaceFrozenUnderAPopupThatResumesExactlyOrRestartsTheRace) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    bool racing = false;
    int starts = 0;
    // Played before the subscriptions below, so `racing` and `starts` refer to the race under
    // test.
    PastTheTutorialRace(game);
    skid::Connection onRace = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    game.Autopilot().SetPlaying(false);
    game.Frames(30);
    ASSERT_TRUE(game.Press(QNGameplay::StartScreen::PLAY_BUTTON));
    ASSERT_TRUE(game.RunUntil([&] { return game.Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
    game.Frames(30);
    // The race is still counting down here, and Back must do nothing then. The same call after the
    // start opens the popup.
    skid::ui::SystemBack::Raise();
    game.Frames(1);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0) << "no pause over the countdown";
    ASSERT_TRUE(game.RunUntil([&] { return racing; }));
    game.Frames(30);
    // Slow motion until the first flick: the pause must give back 0.25, not 1.
    ASSERT_FLOAT_EQ(skid::Time::timeScale(), 0.25f);
    // The position is compared exactly later on: with time stopped, not even a small movement is
    // allowed.
    const glm::vec3 frozenAt = game.PlayerCar().GetTransform().GetPosition();

    skid::ui::SystemBack::Raise();
    game.Frames(1);
    ASSERT_EQ(PopUpBase::NumPopupsActive(), 1);
    ASSERT_NE(game.Scene().FindObjectOfType<PausePopUp>(), nullptr);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.0f);
    // A drag under the popup is no flick.
    game.Pointer().Press({270.0f, 300.0f});
    game.Frames(1);
    game.Pointer().MoveTo({270.0f, 100.0f});
    game.Frames(1);
    game.Pointer().Release();
    game.Frames(60);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.0f) << "still frozen";
    EXPECT_EQ(game.PlayerCar().GetTransform().GetPosition(), frozenAt);
    // Still waiting for input, so the drag under the popup neither launched the car nor was stored
    // up for later.
    EXPECT_EQ(game.PlayerCar().State(), QNGameplay::Car::CarState::WAITING_FOR_INPUT);

    skid::ui::SystemBack::Raise();  // back again resumes
    ASSERT_TRUE(game.RunUntil([&] { return PopUpBase::NumPopupsActive() == 0; }, 60));
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f) << "restored exactly";
    // The physics step has to come back along with the time scale; restoring one without the other
    // would change how the resumed race is simulated.
    EXPECT_FLOAT_EQ(skid::Time::fixedDeltaTime(), 0.005f);

    skid::ui::SystemBack::Raise();
    game.Frames(1);
    ASSERT_TRUE(game.Press(PausePopUp::RESTART_BUTTON));
    // The first start was this race's own, so the second one is the restart.
    ASSERT_TRUE(game.RunUntil([&] { return starts == 2; }, 60 * 3));
    EXPECT_EQ(game.Screen(), ScreenID::GAMEPLAY_SCREEN);
    EXPECT_EQ(game.PlayerCar().State(), QNGameplay::Car::CarState::WAITING_FOR_START) << "on the start line";
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 1.0f) << "the new race counts down at normal speed";
    // The new race is up before the popup has finished closing, so the test waits for it to go
    // before the autopilot plays on.
    ASSERT_TRUE(game.RunUntil([&] { return PopUpBase::NumPopupsActive() == 0; }, 60));
    game.Autopilot().SetPlaying(true);
    ASSERT_TRUE(game.FinishRace());
    // The race given up by the restart must leave no result, or there would be three.
    EXPECT_EQ(game.Results().size(), 2u) << "the tutorial's and this one";
}

TEST(RaceFlow, AFailedLevelOffersRetryWhichPaysAndRacesTheSameTrackAtOnce) {
    skid::testing::TempDir dir;
    Install game(dir.Path());
    CarsAhead(game.Scene(), 4);
    ASSERT_TRUE(game.FinishRace());
    ASSERT_TRUE(game.ResultsUp());
    // Stopped right away, because the autopilot would press Collect and leave by the other road.
    game.Autopilot().SetPlaying(false);
    const auto* results = game.Current<QNGameplay::LevelCompleteScreen>();
    const skid::Transform* retry =
        results->GetTransform().Find(QNGameplay::LevelCompleteScreen::RETRY_BUTTON);
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->GetGameObject().IsActiveInHierarchy());
    EXPECT_EQ(TextAt(*retry, "Caption"), "Retry");

    // Taken before the press: Retry has to pay the reward on its way into the race, as Collect
    // does.
    const int64_t before = game.Money();
    int starts = 0;
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    ASSERT_TRUE(game.Press(QNGameplay::LevelCompleteScreen::RETRY_BUTTON));
    ASSERT_TRUE(game.RunUntil([&] { return starts == 1; }, 60 * 3));
    EXPECT_EQ(game.Money() - before, QNGameplay::CoinUtils::GetCoinsForFinishingInPos(5)) << "collected";
    EXPECT_EQ(QNGameplay::SimpleBank::Instance()->HeldReward(), 0)
        << "paid once: nothing is left for the next start";
    EXPECT_EQ(game.Screen(), ScreenID::GAMEPLAY_SCREEN);
    const std::vector<ScreenID> road{ScreenID::NONE /* the logo */, ScreenID::GAMEPLAY_SCREEN,
                                     ScreenID::LEVEL_COMPLETE, ScreenID::GAMEPLAY_SCREEN};
    // No START_SCREEN between the results and the race, which is what sets Retry apart from
    // Collect.
    EXPECT_EQ(game.ScreensSeen(), road) << "straight back into the race";
    EXPECT_FALSE(game.Press(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON)) << "the results are gone";

    game.Autopilot().SetPlaying(true);
    ASSERT_TRUE(game.FinishRace());
    // Compares with the first race's own result, so the test holds whatever the first track is
    // called.
    EXPECT_EQ(game.Results().at(1).trackID, game.Results().at(0).trackID);
    EXPECT_EQ(game.Results().at(1).level, 0);
}

}  // namespace
