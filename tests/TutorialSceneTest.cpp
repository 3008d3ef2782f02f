// The first-race tutorial in the booted game, headless: a fresh install's first race on the tutorial
// track, driven by the scripted pointer (or the autopilot) through the real screens and race code.

#include "autopilot/Autopilot.h"
#include "camera/CameraController.h"
#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "platform/engine/Engine.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "scenes/GameSession.h"
#include "screens/GameScreen.h"
#include "screens/LogoScreenController.h"
#include "services/gdpr/PopUpGDPR.h"
#include "support/FakeDevice.h"
#include "support/TempDir.h"
#include "track/TrackManager.h"
#include "tutorial/FTUEBoostArrow.h"
#include "tutorial/FTUEManager.h"
#include "tutorial/GameplayFTUE.h"
#include "ui/popups/PopUpBase.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using QNGameplay::Car;
using QNGameplay::FTUEManager;
using QNGameplay::GameplayEvents;
using QNGameplay::GameScreen;
using UI::ScreenID;

// Passed to the session as its calendar start, in milliseconds. The value is far beyond 32 bits,
// hence the 64-bit type.
constexpr int64_t START_TIME_MS = 1766000000000;

// Boots a real game session in a temporary directory on a fake device, with a fixed seed and
// calendar start so that runs are alike. Tests step it frame by frame through RunUntil and Frames,
// act through the scripted pointer or the autopilot, and judge by the counters that the event
// subscriptions keep. The autopilot is on from the start; a test that wants the controls to itself
// must switch it off, as IntoTheFirstRace does.
class Tutorial : public ::testing::Test {
protected:
    // A fresh install on a device of this region: outside the consent regions unless a test says so.
    explicit Tutorial(const char* region = "US") {
        // The session is already constructed at this point, as a member, but it has not started.
        // The region has to be in the device before Start runs.
        m_device.region = region;
        // Subscribed before Start, so that events raised while the session starts are counted too.
        m_onFlicked = GameplayEvents::PlayerFlicked.Subscribe([this] { ++m_flicks; });
        m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) { ++m_finishes; });
        m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { m_racing = true; });
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_EQ(m_session.Start(), QNScenes::GameSession::StartResult::PLAYING);
    }

    // The limit is in frames, by default 60 * 60 = 3600. A false result means that the condition
    // was not met in time, so callers assert on it.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 60 * 60) {
        return m_session.TickUntil(done, maxFrames);
    }
    void Frames(int count) { m_session.Tick(count); }
    // Answers NONE while there is no current screen, so tests can poll it from the first frame on.
    ScreenID Screen() const {
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        return screen ? screen->GetScreenID() : ScreenID::NONE;
    }
    // The autopilot takes the game past the logo into the first race, then leaves it to the test.
    void IntoTheFirstRace() {
        // A failed ASSERT leaves only this helper; the calling test still runs its next lines.
        ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
        Autopilot().SetPlaying(false);
    }
    QNGameplay::Autopilot& Autopilot() { return *m_session.GetAutopilot(); }
    FTUEManager& Manager() { return *FTUEManager::Find(); }
    Car& PlayerCar() { return *QNGameplay::GameController::Instance()->GetCar(); }
    GameScreen* Game() { return GameScreen::GetGameScreen(); }
    bool Frozen() { return Manager().IsWaitingForFlick(); }
    bool ClosePanel() {
        return skid::ui::EventSystem::Current()->PressControl(GameScreen::TUTORIAL_OK_BUTTON);
    }
    skid::ScriptedPointer& Pointer() { return m_session.GetEngine().GetScriptedPointer(); }
    // The world yaw, in degrees, from the car to the current target. It changes as the car moves,
    // so take it just before the drag that uses it.
    float HeadingToTarget() {
        return skid::Rotation::Yaw(Manager().CurrentTarget() - PlayerCar().GetTransform().GetPosition());
    }
    // A full drag from the middle of the screen that aims the car along `heading`, still held.
    void DragTowards(float heading) {
        // The drag is made on the screen but the heading is in the world, so the camera's yaw is
        // needed to turn one into the other.
        const float cameraYaw = QNGameplay::CameraController::Instance()->GetTransform().GetEulerAngles().y;
        const glm::vec2 drag = QNGameplay::Autopilot::DragForHeading(heading, cameraYaw, 200.0f);
        const glm::vec2 centre{270.0f, 480.0f};
        // A pointer already held is only moved, which re-aims the same drag. Otherwise the press
        // gets a frame of its own at the centre, so that the drag starts there and not where it
        // ends.
        if (!skid::Input::Pointer().held) {
            Pointer().Press(centre);
            Pointer().NextFrame();
        }
        Pointer().MoveTo(centre + drag);
        Frames(3);
    }
    // The frame after the release lets the game take it in; without it a caller would check the
    // state from before.
    void Release() {
        Pointer().Release();
        Frames(1);
    }
    // Past the panel to the first freeze.
    void ToTheFirstFreeze() {
        IntoTheFirstRace();
        // The game screen may not exist yet, so it is tested for null before the panel is asked
        // about.
        ASSERT_TRUE(RunUntil([&] { return Game() && Game()->IsMainFTUEActive(); }, 60 * 5));
        ASSERT_TRUE(ClosePanel());
        ASSERT_TRUE(RunUntil([&] { return Frozen(); }, 60 * 8));
    }
    bool GuideShown() { return Manager().GetGuideArrow()->IsShown(); }
    // This is the car's own arrow, a separate object from the manager's guide arrow. During a
    // freeze both show, and the flick hides both.
    bool CarArrowShown() { return PlayerCar().GetBoostArrow()->GetGameObject().IsActiveSelf(); }
    // Can be null, for instance before the prompts exist, so check it unless a freeze has been
    // reached.
    QNGameplay::GameplayFTUE* Prompts() { return Manager().GetGameplayFTUE(); }

    // The order of these members matters: the session uses the directory and points to the device,
    // so both are declared before it and outlive it. The connections come last and are therefore
    // destroyed first, while the counters their callbacks write to still exist.
    skid::testing::TempDir m_dir;
    skid::FakeDevice m_device;
    QNScenes::GameSession m_session{{.dataDirectory = m_dir.Path(),
                                     .assetsDirectory = SKIDLINE_ASSETS_DIR,
                                     .device = &m_device,
                                     .seed = 3,
                                     .autopilot = true,
                                     .calendarStartMilliseconds = START_TIME_MS}};
    int m_flicks = 0;
    int m_finishes = 0;
    bool m_racing = false;
    skid::Connection m_onFlicked;
    skid::Connection m_onRaceOver;
    skid::Connection m_onRaceStarted;
};

// The autopilot plays the whole race while the condition, run again and again, watches for
// freezes.
TEST_F(Tutorial, TheFirstRaceFreezesAtEachTargetInTurnToTheLastAndEndsCleanAtTheFinish) {
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
    ASSERT_TRUE(Manager().IsActive()) << "track_01 is the tutorial's and the local settings allow it";
    const size_t targets = Manager().TargetCount();
    ASSERT_GE(targets, 3u);
    std::vector<int> corners;
    bool wasFrozen = false;
    ASSERT_TRUE(RunUntil([&] {
        const bool frozen = Frozen();
        // Acts only on the change from running to frozen, so a freeze that lasts many frames is
        // recorded once. Freezing twice at one target would give 0, 0, 1, 2 instead of 0, 1, 2 and
        // fail the comparison below.
        if (frozen && !wasFrozen) {
            corners.push_back(Manager().GetCorner());
            EXPECT_EQ(skid::Time::timeScale(), 0.0f) << "the game stands still";
            EXPECT_TRUE(GuideShown());
            EXPECT_TRUE(CarArrowShown());
            EXPECT_TRUE(Prompts() && Prompts()->ArePromptsShown());
            // A flick puts the car in the TUTORIAL state, so from the second freeze on, DRIVING
            // shows that it has been handed back for the next aim.
            if (corners.size() > 1) {
                // Reached the last target: within 10 units of it, on the ground plane.
                EXPECT_EQ(PlayerCar().State(), Car::CarState::DRIVING) << "free to be aimed";
            }
        }
        wasFrozen = frozen;
        return m_finishes > 0;
    }));
    std::vector<int> want;
    for (size_t i = 0; i < targets; ++i) want.push_back(static_cast<int>(i));
    EXPECT_EQ(corners, want) << "each target once, in order, and never one past the last";
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_FALSE(Manager().IsStarted());
    EXPECT_FALSE(GuideShown());
    EXPECT_TRUE(CarArrowShown());
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 5));
    EXPECT_FALSE(GuideShown()) << "no guide arrow over the results";
    // Searched for in the scene itself, which also finds prompts that the manager no longer points
    // to.
    EXPECT_EQ(m_session.GetScene().FindObjectOfType<QNGameplay::GameplayFTUE>(), nullptr) << "nor prompts";
}

TEST_F(Tutorial, ThePanelClosedBeforeTheLightsStillWaitsForThemAndTheCameraBeforeTheFreeze) {
    IntoTheFirstRace();
    bool cameraReady = false;
    // Subscribed only once the race screen is up, so the check below also requires the camera to
    // become ready after this point.
    skid::Connection onReady = GameplayEvents::CameraReady.Subscribe([&] { cameraReady = true; });
    ASSERT_TRUE(RunUntil([&] { return Game() && Game()->IsMainFTUEActive(); }, 60));
    EXPECT_FALSE(Game()->IsDragHintShown());
    ASSERT_TRUE(ClosePanel());
    Frames(1);
    EXPECT_FALSE(Game()->IsMainFTUEActive());
    // If the race had already started here, the wait below would prove nothing about the lights.
    ASSERT_FALSE(m_racing) << "closed before the lights";
    ASSERT_TRUE(RunUntil([&] { return Frozen(); }, 60 * 8));
    EXPECT_TRUE(m_racing);
    EXPECT_TRUE(cameraReady);
    EXPECT_EQ(skid::Time::timeScale(), 0.0f);
    EXPECT_EQ(Manager().GetCorner(), 0);
    // Frames still run while the time scale is 0, so a hint that turns up late would be caught.
    Frames(30);
    EXPECT_FALSE(Game()->IsDragHintShown()) << "the tutorial's prompts speak instead";
}

// Pins the matching tolerance between two drags: 9 degrees off is refused and leaves the freeze as
// it was, 7 degrees off is accepted.
TEST_F(Tutorial, OnlyAMatchedDragBoostsAtTheTargetAndTheFlickClearsTheFreeze) {
    ToTheFirstFreeze();
    // Taken once for both drags. The car stands still during the freeze, so the direction stays
    // right for the second.
    const float heading = HeadingToTarget();
    DragTowards(heading + 9.0f);
    EXPECT_FALSE(Manager().IsBoostArrowMatched()) << "9 degrees off";
    EXPECT_TRUE(Prompts()->IsMatchArrowShown());
    Release();
    Frames(2);
    EXPECT_EQ(m_flicks, 0) << "no boost unmatched";
    EXPECT_TRUE(Frozen());
    EXPECT_EQ(skid::Time::timeScale(), 0.0f);

    DragTowards(heading + 7.0f);
    EXPECT_TRUE(Manager().IsBoostArrowMatched()) << "7 degrees off";
    EXPECT_TRUE(Prompts()->IsReleaseToShootShown());
    EXPECT_EQ(Manager().GetGuideArrow()->CurrentColour(), Manager().GetGuideArrow()->GetColours().matched);
    Pointer().Release();
    Frames(1);
    EXPECT_EQ(m_flicks, 1);
    EXPECT_FALSE(Frozen());
    EXPECT_FALSE(GuideShown());
    EXPECT_FALSE(CarArrowShown());
    EXPECT_FALSE(Prompts()->ArePromptsShown());
    EXPECT_EQ(skid::Time::timeScale(), 1.0f);
    // The flick is counted in the frame of the release, but the car's state follows one frame
    // later.
    Frames(1);
    EXPECT_EQ(PlayerCar().State(), Car::CarState::TUTORIAL) << "a frame later";
    const glm::vec3 velocity = PlayerCar().GetRigidbody()->GetVelocity();
    const glm::vec3 toTarget = Manager().GetDirection();
    // Compares directions on the ground plane only. A boost along the drag, 7 degrees off, would
    // give cos 7° = 0.993 and fail; 0.999 allows about 2.5 degrees.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(velocity.x, velocity.z)),
                       glm::normalize(glm::vec2(toTarget.x, toTarget.z))),
              0.999f)
        << "the boost goes straight at the target, not 7 degrees off";
}

TEST_F(Tutorial, AStalledCarIsFrozenAndAimedAgainAtTheSameTarget) {
    ToTheFirstFreeze();
    DragTowards(HeadingToTarget());
    Release();
    ASSERT_EQ(m_flicks, 1);
    // Lets the boost get under way first, so that what follows is a stall on the road and not a
    // car that never left.
    Frames(10);
    skid::Rigidbody& body = *PlayerCar().GetRigidbody();
    // A kinematic body is not moved by forces or collisions, so the car stops short of its target.
    body.SetKinematic(true);  // against a wall, say
    ASSERT_TRUE(RunUntil([&] { return Frozen(); }, 60 * 3));
    EXPECT_EQ(Manager().GetCorner(), 0) << "the same target";
    EXPECT_EQ(PlayerCar().State(), Car::CarState::DRIVING) << "its flicks taken again";
    body.SetKinematic(false);
}

TEST_F(Tutorial, AFallStartsTheTutorialAgainAtTheFirstTarget) {
    ToTheFirstFreeze();
    Autopilot().SetPlaying(true);
    // Waits until the car is between targets with the first one behind it. Only then does a later
    // corner of 0 show that the tutorial began again.
    ASSERT_TRUE(RunUntil([&] { return Manager().GetCorner() == 1 && !Frozen(); }));
    int starts = 0;
    // Subscribed after the first start, so the count covers restarts only.
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    PlayerCar().GetTransform().SetPosition({300.0f, 5.0f, 100.0f});  // right off the track
    ASSERT_TRUE(RunUntil([&] { return starts == 1; }, 60 * 5));
    EXPECT_FALSE(GuideShown()) << "the fallen run is over";
    ASSERT_TRUE(RunUntil([&] { return Frozen(); }, 60 * 10)) << "the autopilot closes the panel again";
    EXPECT_EQ(Manager().GetCorner(), 0);
    ASSERT_TRUE(RunUntil([&] { return m_finishes > 0; }));
}

TEST_F(Tutorial, LetGoWhileFrozenTheRaceGoesOnInSlowMotion) {
    ToTheFirstFreeze();
    // Emptying the list in the middle of a freeze makes the manager let go, and it must undo what
    // the freeze did: the stopped time, the arrows and the prompts.
    Manager().SetTargets({});  // the tutorial no longer applies
    Frames(2);
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_FALSE(Manager().IsStarted());
    // 0.25 is the race's slow motion before a flick, the same scale a held drag gives. Full speed
    // comes with the first flick.
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f) << "not stopped for good";
    EXPECT_FALSE(GuideShown());
    EXPECT_TRUE(CarArrowShown());
    EXPECT_FALSE(Prompts()->ArePromptsShown());
    Autopilot().SetPlaying(true);
    ASSERT_TRUE(RunUntil([&] { return m_finishes > 0; })) << "a plain race to the finish";
}

TEST_F(Tutorial, WithoutTargetsThereIsNoPanelAndNoFreeze) {
    // Find may return null, so the session gets two frames before the manager is used. The targets
    // must be gone before the race screen appears, or the panel would open.
    Frames(2);
    FTUEManager::Find()->SetTargets({});
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
    EXPECT_FALSE(Manager().IsActive());
    EXPECT_FALSE(Game()->IsMainFTUEActive());
    int frozenFrames = 0;
    ASSERT_TRUE(RunUntil([&] {
        frozenFrames += skid::Time::timeScale() == 0.0f ? 1 : 0;
        return m_finishes > 0;
    }));
    EXPECT_EQ(frozenFrames, 0);
    // Shows that the autopilot really drove, so the absence of freezes is not due to an idle race.
    EXPECT_GT(m_flicks, 0);
}

// The consent popup in the booted game, pressed by the scripted pointer as a thumb presses it.
class TutorialWithConsent : public Tutorial {
protected:
    explicit TutorialWithConsent(const char* region = "US") : Tutorial(region) {}

    // Looks the popup up afresh on each call and returns null once it has gone. AnswerByTaps
    // relies on that to see it close.
    QNGDPR::PopUpGDPR* Consent() { return m_session.GetScene().FindObjectOfType<QNGDPR::PopUpGDPR>(); }
    // Where a control is on the screen, by its path under the consent popup.
    glm::vec2 CentreOf(const std::string& path) {
        skid::Transform* found = Consent() ? Consent()->GetTransform().Find(path) : nullptr;
        // An EXPECT, since the function returns a value. A missing control is reported here and
        // the caller goes on with the point (0, 0).
        EXPECT_NE(found, nullptr) << path;
        if (!found) return {};
        return skid::ui::UILayout::ScreenRect(found->GetGameObject())->Center();
    }
    void Tap(glm::vec2 at) {
        Pointer().Press(at);
        Pointer().NextFrame();
        Pointer().Release();
        Frames(2);
    }
    // Tick, OK and close, each by a tap on it; false when the popup stayed.
    bool AnswerByTaps() {
        // The order is the popup's own: the tick first, then OK, then close. Each step is checked
        // before the next tap, so a failure points to the control that did not respond.
        Tap(CentreOf(std::string("Panel/AcceptGroup/") + QNGDPR::PopUpGDPR::TICK_BUTTON));
        EXPECT_TRUE(Consent()->IsTicked());
        Tap(CentreOf(std::string("Panel/AcceptGroup/") + QNGDPR::PopUpGDPR::OK_BUTTON));
        EXPECT_TRUE(Consent()->IsAgreed());
        Tap(CentreOf(std::string("Panel/") + QNGDPR::PopUpGDPR::CLOSE_BUTTON));
        return RunUntil([&] { return Consent() == nullptr; }, 60);
    }
};

// A fresh install with no region, inside the consent regions.
class TutorialUnderConsent : public TutorialWithConsent {
protected:
    TutorialUnderConsent() : TutorialWithConsent("") {}
};

TEST_F(TutorialUnderConsent, TheFirstLaunchAsksOverTheLogoAndTheTutorialRunsOnceAnswered) {
    // Keeps the autopilot from pressing anything, so that only the test's own taps reach the popup
    // and the logo.
    Autopilot().SetPlaying(false);
    Frames(2);
    ASSERT_NE(Consent(), nullptr) << "asked from start-up on";
    const auto* logo = dynamic_cast<const QNGameplay::LogoScreenController*>(
        UI::ScreenManager::Instance()->GetCurrentScreen());
    ASSERT_NE(logo, nullptr) << "over the logo, the first race behind it";
    const skid::Transform* start = logo->GetTransform().Find(QNGameplay::LogoScreenController::START_BUTTON);
    ASSERT_NE(start, nullptr);
    Frames(60);
    // Aims at the logo's button by its own rectangle, although the popup lies over it. The tap
    // must stop at the popup and not start the race.
    Tap(skid::ui::UILayout::ScreenRect(start->GetGameObject())->Center());
    Frames(30);
    EXPECT_NE(Screen(), ScreenID::GAMEPLAY_SCREEN) << "the popup covers the logo's button";

    ASSERT_TRUE(AnswerByTaps());
    EXPECT_EQ(m_flicks, 0);
    Autopilot().SetPlaying(true);
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3));
    ASSERT_TRUE(Manager().IsActive()) << "the tutorial's race";
    bool frozeOnce = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            // Remembers a freeze once seen, since the race is running again by the time it
            // finishes.
            frozeOnce = frozeOnce || Frozen();
            return m_finishes > 0;
        },
        60 * 120));
    EXPECT_TRUE(frozeOnce);
    EXPECT_GT(m_flicks, 0);
}

TEST_F(TutorialWithConsent, APressOnAPopupDuringARaceChangesNeitherTheCarNorTheTimeScale) {
    ToTheFirstFreeze();
    Manager().SetTargets({});  // a plain race from here on, still in its slow start
    DragTowards(HeadingToTarget());
    Release();
    ASSERT_EQ(m_flicks, 1);
    // Full speed is the baseline: from here a drag that reached the race would show as a drop to
    // 0.25.
    ASSERT_EQ(skid::Time::timeScale(), 1.0f);
    Frames(20);

    // Opened by hand, because this fixture's region lies outside the consent regions and start-up
    // does not ask.
    ASSERT_NE(QNCore::UI::PopUpBase::ShowPopup<QNGDPR::PopUpGDPR>(QNGDPR::PopUpGDPR::RESOURCE_NAME), nullptr);
    Frames(20);  // its intro
    Car& car = PlayerCar();
    const float heading = skid::Rotation::Yaw(car.GetTransform().Forward());
    // A full drag across the popup that would turn the car round and slow the race.
    DragTowards(heading + 150.0f);
    EXPECT_EQ(skid::Time::timeScale(), 1.0f) << "a drag over the popup does not slow the race";
    EXPECT_EQ(car.GetBoostArrow()->GetSize(), 0.0f) << "no boost arrow grows";
    Release();
    EXPECT_EQ(m_flicks, 1) << "nor boosts";
    // DeltaAngle compares across the wrap, so 350 and 10 degrees are 20 apart and not 340. The car
    // is still rolling and may turn a little by itself; the 20 degrees leave room for that but not
    // for the 150 of the drag.
    EXPECT_LT(std::abs(skid::Mathf::DeltaAngle(skid::Rotation::Yaw(car.GetTransform().Forward()), heading)),
              20.0f)
        << "nor turns the car";
    ASSERT_TRUE(AnswerByTaps());
    EXPECT_EQ(skid::Time::timeScale(), 1.0f);
    EXPECT_EQ(m_flicks, 1) << "the taps on its buttons neither";

    // The same drag with the popup gone takes hold of the race.
    DragTowards(heading + 150.0f);
    // The counterpart to the checks above: without it they would also pass if the drag had no
    // effect anywhere.
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.25f);
    Release();
    EXPECT_EQ(m_flicks, 2);
}

// Without a car (or a scene set up at all) nothing the tutorial is asked breaks.
TEST(TutorialManager, WithoutACarItAnswersAndDoesNothing) {
    skid::Engine engine;
    // Uses Instance and not Find, as no session has set up a manager here and the result is used
    // without a null check.
    FTUEManager* manager = FTUEManager::Instance();
    // Two targets are given so that an empty list cannot be the reason why the manager stays
    // inactive.
    manager->SetTargets({{0, 0, 10}, {0, 0, 20}});
    EXPECT_FALSE(manager->IsActive()) << "no tutorial track";
    manager->StartTutorialLevel();
    // Gives the requested start a frame in which to take effect; it must still be refused.
    engine.Tick(0.02);
    EXPECT_FALSE(manager->IsStarted());
    EXPECT_EQ(manager->GetDirection(), glm::vec3(0.0f));
    EXPECT_FALSE(manager->IsMainFTUEActive());
    EXPECT_FALSE(manager->IsBoostArrowMatched());
}

}  // namespace
