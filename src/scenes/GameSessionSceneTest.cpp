// One launch of the game as every runner, test and benchmark starts it: the boot, the frames and
// the calendar they move, a start that start-up refuses, and the end with its save.

#include "scenes/GameSession.h"

#include "autopilot/Autopilot.h"
#include "core/events/CoreEvents.h"
#include "gameplay/GameplayEvents.h"
#include "platform/input/Pointer.h"
#include "scenes/BootScene.h"
#include "scenes/GameScene.h"
#include "screens/LogoScreenController.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <fstream>

namespace QNScenes {
namespace {

// A fixed start passed as calendarStartMilliseconds, so calendar checks can be exact. Without it
// the session takes its start from the system clock.
constexpr int64_t START_TIME_MS = 1766000000000;

// Options left out keep their defaults: no device given, so the session makes its own in this
// directory, seed 0, and a calendar that follows the ticks. Sessions given the same directory
// share one save, which the quit and kill test relies on.
GameSessionOptions On(const std::filesystem::path& dataDir) {
    return {.dataDirectory = dataDir, .assetsDirectory = SKIDLINE_ASSETS_DIR};
}

// Gives NONE while there is no manager or no current screen, so it can be polled from the first
// frame on.
UI::ScreenID Screen() {
    const UI::ScreenManager* screens = UI::ScreenManager::Find();
    const UI::Screen* screen = screens ? screens->GetCurrentScreen() : nullptr;
    return screen ? screen->GetScreenID() : UI::ScreenID::NONE;
}

TEST(GameSession, StartsOnTheLogoAndTicksFramesOfItsLengthWithTheCalendarFollowing) {
    skid::testing::TempDir dir;
    int hooked = 0;
    GameSessionOptions options = On(dir.Path());
    options.frameSeconds = 0.05;
    options.calendarStartMilliseconds = START_TIME_MS;
    // Captures by reference, so the counter has to be declared before the session that calls this.
    options.afterFrame = [&] { ++hooked; };
    GameSession session(options);
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    EXPECT_EQ(session.GetStartFailure(), "");
    EXPECT_EQ(session.GetAutopilot(), nullptr) << "the player plays unless asked";
    EXPECT_EQ(session.GetScene().FindObjectOfType<QNGameplay::Autopilot>(), nullptr);
    EXPECT_NE(session.GetScene().Find(ROOT_CANVAS_OBJECT), nullptr) << "the game was built";

    session.Tick(3);
    const skid::TimeState& time = session.GetEngine().GetTimeState();
    EXPECT_EQ(time.frameCount, 3);
    EXPECT_NEAR(time.unscaledTime, 0.15, 1e-9);
    EXPECT_EQ(hooked, 3);
    EXPECT_NE(dynamic_cast<QNGameplay::LogoScreenController*>(UI::ScreenManager::Find()->GetCurrentScreen()),
              nullptr)
        << "a launch opens on the logo";
    // Three frames of 0.05 s make 0.15 s, rounded to 150 ms past the start.
    EXPECT_EQ(session.GetCalendar().NowMilliseconds(), START_TIME_MS + 150);

    int asked = 0;
    // The answers are false, tick, false, tick, true: the third question ends it after two frames,
    // taking the count from 3 to 5.
    EXPECT_TRUE(session.TickUntil([&] { return ++asked == 3; }, 10));
    EXPECT_EQ(session.FramesTicked(), 5) << "asked before each frame: two more frames";
    // With no true answer all 4 frames run, and `done` is asked once more after the last: 5 + 4 =
    // 9.
    EXPECT_FALSE(session.TickUntil([] { return false; }, 4));
    EXPECT_EQ(session.FramesTicked(), 9);
    EXPECT_EQ(hooked, 9);
}

TEST(GameSession, TheCalendarMovesByTheSecondsTickedWithoutRoundingEachFrame) {
    skid::testing::TempDir dir;
    GameSessionOptions options = On(dir.Path());
    options.calendarStartMilliseconds = START_TIME_MS;
    GameSession session(options);
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    // Rounding each 16.67 ms frame to 17 would give 10200 ms here; rounding the running total
    // gives 10000.
    session.Tick(600);
    EXPECT_EQ(session.GetCalendar().NowMilliseconds(), START_TIME_MS + 10000)
        << "ten seconds of 1/60 s frames";
}

// A mouse that is never moved, as a window attaches its own pointer source before the start.
class StillMouse final : public skid::PointerSource {
public:
    skid::PointerState Poll(const skid::PointerState&) override { return {}; }
};

TEST(GameSession, TheAutopilotPlaysThroughTheScriptedPointerWhateverPointerWasAttached) {
    skid::testing::TempDir dir;
    // Declared before the session, so it outlives the engine that is given its address.
    StillMouse mouse;
    GameSessionOptions options = On(dir.Path());
    options.autopilot = true;
    GameSession session(options);
    // The engine exists from the constructor on, so a source can be attached before Start, which
    // then replaces it when it starts the autopilot.
    session.GetEngine().SetPointerSource(&mouse);
    ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
    ASSERT_NE(session.GetAutopilot(), nullptr);
    EXPECT_EQ(&session.StartAutopilot(), session.GetAutopilot()) << "one autopilot";
    // At most 180 frames, three seconds of 1/60 s each.
    EXPECT_TRUE(session.TickUntil([] { return Screen() == UI::ScreenID::GAMEPLAY_SCREEN; }, 60 * 3))
        << "it presses the logo's button into the first race";
}

TEST(GameSession, AStartThatStartUpRefusesBuildsNoGameAndSavesNothing) {
    skid::testing::TempDir dir;
    // A plain file stands where a parent directory would have to be, so the data directory below
    // it cannot be created. The temporary stream closes at the end of this statement.
    std::ofstream(dir.Path() / "file") << "x";
    GameSessionOptions options = On(dir.Path() / "file" / "data");
    // Asked for on purpose: Start returns REFUSED before it gets to the autopilot.
    options.autopilot = true;
    {
        // Scoped so that the destructor's quit has also run before the directory is looked for.
        GameSession session(options);
        ASSERT_EQ(session.Start(), GameSession::StartResult::REFUSED);
        EXPECT_NE(session.GetStartFailure(), "");
        EXPECT_EQ(session.GetAutopilot(), nullptr) << "nothing to play";
        EXPECT_EQ(session.GetScene().Find(ROOT_CANVAS_OBJECT), nullptr);
        EXPECT_NE(session.GetScene().Find(START_FAILURE_OBJECT), nullptr) << "the reason is on show instead";
        session.Tick(30);
        EXPECT_EQ(session.FramesTicked(), 30) << "the window goes on showing it";
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "file" / "data"));
}

TEST(GameSession, EndingQuitsWithTheSaveUnlessItEndsAsAKill) {
    skid::testing::TempDir dir;
    // Reads the index while the new session is still alive. That session quits and saves too when
    // it ends, but with the index unchanged. EXPECT is used because a fatal ASSERT cannot return
    // from a lambda that yields a value.
    const auto levelOnNextLaunch = [&] {
        GameSession next(On(dir.Path()));
        EXPECT_EQ(next.Start(), GameSession::StartResult::PLAYING);
        return QNGameplay::TrackManager::GetIndex();
    };
    {
        GameSession session(On(dir.Path()));
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        QNGameplay::TrackManager::SetIndex(4);
    }
    EXPECT_EQ(levelOnNextLaunch(), 4) << "saved on the quit";
    {
        GameSession session(On(dir.Path()));
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        QNGameplay::TrackManager::SetIndex(7);
        // Makes the destructor skip Quit, so 7 is not saved and the earlier 4 stays.
        session.EndAsKilled();
    }
    EXPECT_EQ(levelOnNextLaunch(), 4) << "a kill keeps only what was saved before it";
    {
        GameSession session(On(dir.Path()));
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        QNGameplay::TrackManager::SetIndex(5);
        session.Quit();
        // Returns at once, as the first call set the quit flag. That call also cancelled the
        // destructor's quit, so the 6 set below is not saved.
        session.Quit();
        QNGameplay::TrackManager::SetIndex(6);
    }
    EXPECT_EQ(levelOnNextLaunch(), 5) << "one quit, one save";
}

TEST(GameSession, NothingOfAnEndedSessionIsCalledFromTheProcessWideHubs) {
    skid::testing::TempDir dir;
    int calls = 0;
    // Subscribers whose connections outlive the session, as forgotten ones would.
    skid::Connection onBack, onRaceOver;
    {
        GameSession session(On(dir.Path()));
        ASSERT_EQ(session.Start(), GameSession::StartResult::PLAYING);
        onBack = QNCore::Events::CoreEvents::SystemBackPressed.Subscribe([&] { ++calls; });
        onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { ++calls; });
    }
    // Raised once the destructor has cleared the hubs. The counter is still in scope, so a
    // subscriber left behind would show up as a count.
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    QNGameplay::GameplayEvents::RaceOver.Raise(1);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace QNScenes
