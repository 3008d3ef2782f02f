// What the race tells the player, in the window: the finish before the results, the word after a
// fall, the drag hint with the arrow of a drag too short to count, the pause popup, and a failed
// level's Retry. Each picture is kept under build/<preset>/screenshots/ and read by its pixels.

#include "cars/BoostArrow.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "cars/RankedPlayer.h"
#include "gameplay/GameplayEvents.h"
#include "platform/render/Camera.h"
#include "platform/spline/Spline.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"
#include "screens/GameScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/PausePopUp.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "track/TrackManager.h"
#include "ui/popups/PopUpBase.h"
#include "ui/screens/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;
using UI::ScreenID;

// Shared base of the tests below. Two subscriptions keep a flag and a counter that the helpers
// wait on: UntilRacing needs m_racing, DriveOverTheFinish needs m_finishes. The flag is set by the
// first RaceStarted and not cleared again, so it says that a race has started, not that one is
// running now.
class RacePresentation : public skid::testing::GameWindowTest {
protected:
    RacePresentation() {
        m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { m_racing = true; });
        m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) { ++m_finishes; });
    }
    // Both pointers are dereferenced unchecked, so a race with its controller and car must exist;
    // the tests call this only after UntilRacing or DriveOverTheFinish has succeeded.
    Car& PlayerCar() const { return *QNGameplay::GameController::Instance()->GetCar(); }
    // Until the lights are out and the drag is live.
    bool UntilRacing() {
        // The second level's race: the first is the tutorial's, without the drag hint.
        if (!m_racing && Screen() == UI::ScreenID::NONE) PassTheLogoIntoARaceWithoutTheTutorial();
        // Both conditions are needed: the event alone does not mean that a drag would be taken.
        return RunUntil([&] { return m_racing && CanFlick(); }, 60 * 8);
    }
    // Puts the car on the road a little before the finish and flicks it over the line by mouse.
    bool DriveOverTheFinish() {
        // Failure goes back as false because gtest's ASSERT macros work only in functions
        // returning void; the caller wraps the result in ASSERT_TRUE.
        if (!UntilRacing()) return false;
        FlickAlongTheTrack(PlayerCar());
        const skid::Spline& spline = *QNGameplay::GameController::Instance()->GetTrackSpline();
        // finishTF is a fraction of the spline, so the 20 units are divided by its length first.
        // On a 400-unit spline they are 0.05, and a finish at 0.95 puts the car at 0.90. The
        // finish has to lie more than 20 units along the spline, or the fraction turns negative.
        const float tf =
            QNGameplay::TrackManager::Instance()->GetCurrent()->finishTF - 20.0f / spline.GetLength();
        PlayerCar().GetTransform().SetPositionAndRotation(spline.GetPoint(tf), spline.GetOrientation(tf));
        // The wait ends at the first finish, and the second check then fails if the same crossing
        // was announced twice.
        return FlickUntil([&] { return m_finishes > 0; }, 60 * 20) && m_finishes == 1;
    }

    // The picture rectangle of an object on a canvas (top-left origin, as the screenshot reads).
    std::optional<std::pair<glm::ivec2, glm::ivec2>> PictureRect(const skid::GameObject& object) const {
        const auto rect = skid::ui::UILayout::ScreenRect(object);
        if (!rect) return std::nullopt;
        // Screen rectangles have y growing upwards while picture rows grow downwards, so the top
        // left corner pairs min.x with Max().y. With one pixel per unit in a 600-high picture, a
        // rectangle from y 100 to 150 covers rows 450 to 500; passing min and max unswapped would
        // put the first corner below the second.
        return std::make_pair(m_scene.PicturePoint({rect->min.x, rect->Max().y}),
                              m_scene.PicturePoint({rect->Max().x, rect->min.y}));
    }
    // A wrong path records a failure but still has to return a reference, so the root stands in
    // and the test goes on. Pixel checks that follow such a failure describe the root, not the
    // object asked for.
    skid::GameObject& Under(const skid::Transform& root, const std::string& path) const {
        const skid::Transform* found = root.Find(path);
        EXPECT_NE(found, nullptr) << path;
        return found ? found->GetGameObject() : root.GetGameObject();
    }
    // The share of an object's rectangle drawn in the colour of its own image (its panel).
    float ShareInOwnColour(const skid::Screenshot& shot, skid::GameObject& object) const {
        const auto rect = PictureRect(object);
        const auto* image = object.GetComponent<skid::ui::Image>();
        // An object without a rectangle or an image counts as 0, which fails the caller's "greater
        // than" check instead of dereferencing nothing.
        if (!rect || !image) return 0.0f;
        const glm::vec4 colour = image->GetColor();
        // The distance is over red, green and blue together, without alpha. A pixel off by 0.1 in
        // each channel is 0.17 away and counts; one off by 0.15 in each is 0.26 away and does not.
        return skid::testing::ShareOf(shot, rect->first, rect->second, [&](const glm::vec4& p) {
            // A see-through panel blends with what is under it: near its colour, not exactly it.
            return glm::length(glm::vec3(p) - glm::vec3(colour)) < 0.25f;
        });
    }
    // Letters fill only a small part of their rectangle, so callers ask for shares of 0.03 to
    // 0.05. The tolerance is tighter than for panels: 0.05 off in each channel still counts, 0.1
    // off does not, which leaves out edge pixels blended well into the background.
    float ShareOfText(const skid::Screenshot& shot, skid::GameObject& textObject) const {
        const auto rect = PictureRect(textObject);
        const auto* text = textObject.GetComponent<skid::ui::Text>();
        if (!rect || !text) return 0.0f;
        const glm::vec4 colour = text->GetColor();
        return skid::testing::ShareOf(shot, rect->first, rect->second, [&](const glm::vec4& p) {
            return glm::length(glm::vec3(p) - glm::vec3(colour)) < 0.12f;
        });
    }
    skid::Transform& CurrentScreen() const {
        return UI::ScreenManager::Instance()->GetCurrentScreen()->GetTransform();
    }
    // The ASSERT leaves only this helper, not the test that called it, so the test carries on
    // without the click having been made.
    void ClickObject(const skid::GameObject& object) {
        const auto rect = skid::ui::UILayout::ScreenRect(object);
        ASSERT_TRUE(rect.has_value()) << object.GetName();
        ClickAt(rect->Center());
    }

    bool m_racing = false;
    int m_finishes = 0;
    // Declared after the flag and the counter, so the connections are destroyed before the members
    // their handlers write to.
    skid::Connection m_onRaceStarted;
    skid::Connection m_onRaceOver;
};

TEST_F(RacePresentation, TheFinishIsSeenOnTheGameScreenBeforeTheResults) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ASSERT_TRUE(DriveOverTheFinish());
    // The frame count has to fall between two moments: late enough for the panel, early enough
    // that the results have not replaced the game screen. Changing either timing means changing
    // this number.
    m_scene.RunFrames(40);  // the panel has grown in, the position number is leaving
    ASSERT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN) << "the results wait a moment";
    const skid::Screenshot shot = Keep("race_finish_moment");
    skid::GameObject& panel = Under(CurrentScreen(), "FinishedSequence");
    EXPECT_GT(ShareInOwnColour(shot, panel), 0.4f) << "the Finished panel";
    EXPECT_GT(ShareOfText(shot, Under(CurrentScreen(), "FinishedSequence/Position")), 0.05f) << "1st";
    EXPECT_GT(ShareOfText(shot, Under(CurrentScreen(), "FinishedSequence/Title")), 0.03f) << "Finished!";
    EXPECT_GT(ShareInOwnColour(shot, Under(CurrentScreen(), "LevelBar/Fill")), 0.8f) << "a full bar";
    // The returned value is not needed: if the wait runs out, the check below fails and reports
    // the screen that was showing.
    RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 3);
    EXPECT_EQ(Screen(), ScreenID::LEVEL_COMPLETE);
}

TEST_F(RacePresentation, AFallSaysSoAndTheCountdownAfterItLooksAtTheCar) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ASSERT_TRUE(UntilRacing());
    FlickAlongTheTrack(PlayerCar());
    m_scene.RunFrames(20);
    Car& car = PlayerCar();
    // Shifts the car 40 units to its own right without touching its state, so FALLING has to come
    // from the game itself.
    car.GetTransform().SetPosition(car.GetTransform().GetPosition() + car.GetTransform().Right() * 40.0f);
    ASSERT_TRUE(RunUntil([&] { return car.State() == Car::CarState::FALLING; }, 120));
    m_scene.RunFrames(30);
    const skid::Screenshot fell = Keep("race_fell_off");
    skid::GameObject& message = Under(CurrentScreen(), "FellOffMessage");
    EXPECT_TRUE(message.IsActiveSelf());
    EXPECT_GT(ShareInOwnColour(fell, message), 0.3f);
    EXPECT_GT(ShareOfText(fell, Under(CurrentScreen(), "FellOffMessage/Text")), 0.03f) << "You fell off!";

    // The race starts again; a second into the countdown the camera shows the car on the line.
    int starts = 0;
    // Subscribed only after the fall, so the start of the first race is not counted and a count of
    // 1 is the restart.
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    ASSERT_TRUE(RunUntil([&] { return starts == 1; }, 60 * 5));
    m_scene.RunFrames(60);
    const skid::Screenshot countdown = Keep("race_countdown_after_fall");
    const glm::vec3 onScreen = skid::Camera::Main()->WorldToScreenPoint(car.GetTransform().GetPosition());
    // Depth comes first because a point behind the camera can still project to x and y inside the
    // window.
    ASSERT_GT(onScreen.z, 0.0f);
    EXPECT_GT(onScreen.x, 0.0f);
    EXPECT_LT(onScreen.x, static_cast<float>(countdown.size.x));
    EXPECT_GT(onScreen.y, 0.0f);
    EXPECT_LT(onScreen.y, static_cast<float>(countdown.size.y));
}

TEST_F(RacePresentation, TheDragHintShowsAndAShortDragShowsItsPaleArrow) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ASSERT_TRUE(UntilRacing());
    const glm::vec2 centre = glm::vec2(m_scene.window->GetDrawableSize()) * 0.5f;
    Mouse(SDL_MOUSEBUTTONDOWN, centre);
    Mouse(SDL_MOUSEMOTION, centre + glm::vec2(0.0f, -60.0f));
    // Offsets are measured from the press, not from the previous motion, so the drag is now 120 px
    // long, not 180. The button stays down through the screenshot.
    Mouse(SDL_MOUSEMOTION, centre + glm::vec2(0.0f, -120.0f));
    m_scene.RunFrames(2);
    const QNGameplay::BoostArrow& arrow = *PlayerCar().GetBoostArrow();
    ASSERT_GT(arrow.GetSize(), 0.3f);
    ASSERT_FALSE(arrow.ShowsCounts()) << "120 px is too short for a first flick";
    const skid::Screenshot shortDrag = Keep("race_drag_hint_short_arrow");
    skid::GameObject& hint = Under(CurrentScreen(), "DragHint");
    EXPECT_GT(ShareInOwnColour(shortDrag, hint), 0.3f);
    EXPECT_GT(ShareOfText(shortDrag, Under(CurrentScreen(), "DragHint/Text")), 0.03f) << "Drag to aim";

    // Near the arrow's tip, on the road in front of the car (the car hides its root), in its pale
    // "too short" colour.
    const auto* mesh = arrow.GetGameObject().GetComponentInChildren<skid::MeshRenderer>(true);
    ASSERT_NE(mesh, nullptr);
    // No frame runs between the screenshot and this read, so the colour is the one the picture was
    // drawn with.
    const glm::vec4 pale = mesh->GetColor();
    const skid::Transform& arrowAt = arrow.GetTransform();
    // The distance scales with the arrow: at size 0.5 the point lies 2.7 units ahead of the
    // arrow's origin. The size check above keeps it more than 1.62 units out.
    const glm::vec3 nearTip = arrowAt.GetPosition() + arrowAt.Forward() * (5.4f * arrow.GetSize());
    const glm::vec3 onScreen = skid::Camera::Main()->WorldToScreenPoint(nearTip);
    const glm::ivec2 pixel = m_scene.PicturePoint(glm::vec2(onScreen));
    const auto isArrow = [&](const glm::vec4& colour) {
        return [colour](const glm::vec4& p) { return skid::testing::IsShadeOf(p, colour); };
    };
    // Samples a small block around the point and asks for more than half of it, so a few blended
    // or edge pixels do not decide the result.
    EXPECT_GT(skid::testing::ShareOf(shortDrag, pixel - glm::ivec2(2), pixel + glm::ivec2(3), isArrow(pale)),
              0.5f)
        << "at " << pixel.x << "," << pixel.y << ": " << shortDrag.Pixel(pixel.x, pixel.y).r << " "
        << shortDrag.Pixel(pixel.x, pixel.y).g << " " << shortDrag.Pixel(pixel.x, pixel.y).b;

    // Longer: the arrow turns to its boost colour, and the release is the first flick.
    Mouse(SDL_MOUSEMOTION, centre + glm::vec2(0.0f, -190.0f));
    m_scene.RunFrames(2);
    EXPECT_TRUE(arrow.ShowsCounts());
    Keep("race_drag_counts_arrow");
    // Released exactly where the last motion ended, so the flick has the same length as the drag
    // just checked.
    Mouse(SDL_MOUSEBUTTONUP, centre + glm::vec2(0.0f, -190.0f));
    m_scene.RunFrames(2);
    EXPECT_FALSE(hint.IsActiveSelf()) << "gone with the first flick";
}

TEST_F(RacePresentation, EscapePausesUnderAPopupAndResumeGivesTheTimeBack) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ASSERT_TRUE(UntilRacing());
    // Remembered rather than taken to be 1, since resuming has to restore whatever scale the race
    // was running at.
    const float before = skid::Time::timeScale();
    Key(SDLK_ESCAPE);
    m_scene.RunFrames(20);  // the popup has grown in
    auto* popup = m_scene.engine.GetScene().FindObjectOfType<QNGameplay::PausePopUp>();
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), 0.0f);
    const skid::Screenshot shot = Keep("race_pause_popup");
    EXPECT_GT(ShareInOwnColour(shot, Under(popup->GetTransform(), "Panel")), 0.5f);
    EXPECT_GT(ShareOfText(shot, Under(popup->GetTransform(), "Panel/Title")), 0.03f) << "Paused";
    EXPECT_GT(ShareInOwnColour(shot, Under(popup->GetTransform(), "Panel/ResumeButton")), 0.5f);
    EXPECT_GT(ShareInOwnColour(shot, Under(popup->GetTransform(), "Panel/RestartButton")), 0.5f);

    ClickObject(Under(popup->GetTransform(), std::string("Panel/") + QNGameplay::PausePopUp::RESUME_BUTTON));
    ASSERT_TRUE(RunUntil([] { return !QNCore::UI::PopUpBase::IsTherePopupActive(); }, 60));
    EXPECT_FLOAT_EQ(skid::Time::timeScale(), before);
    EXPECT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN);
    // The Resume click is a real press and release over the race, so this catches a click that
    // also reaches the car's flick input.
    EXPECT_EQ(PlayerCar().State(), Car::CarState::WAITING_FOR_INPUT) << "the click on Resume was no flick";
}

TEST_F(RacePresentation, AFailedLevelShowsRetryUnderItsResults) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    // Four cars already over the line: the player comes fifth.
    for (int i = 0; i < 4; ++i) {
        auto* rival =
            m_scene.engine.GetScene().CreateGameObject("Rival")->AddComponent<QNGameplay::RankedPlayer>();
        rival->Init("Rival" + std::to_string(i), false);
        // The scores step down by one, from FINISHED_POINTS to FINISHED_POINTS - 3, so no two
        // rivals tie.
        rival->SetPoints(Car::FINISHED_POINTS - i);
    }
    ASSERT_TRUE(DriveOverTheFinish());
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 3));
    m_scene.RunFrames(30);
    const skid::Screenshot shot = Keep("results_level_failed_retry");
    skid::GameObject& retry = Under(CurrentScreen(), QNGameplay::LevelCompleteScreen::RETRY_BUTTON);
    EXPECT_GT(ShareInOwnColour(shot, retry), 0.5f);
    EXPECT_GT(ShareOfText(shot, Under(retry.GetTransform(), "Caption")), 0.03f) << "Retry";

    int starts = 0;
    // Subscribed after the failed race, so only a start caused by Retry is counted.
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    Click(QNGameplay::LevelCompleteScreen::RETRY_BUTTON);
    ASSERT_TRUE(RunUntil([&] { return starts == 1; }, 60 * 3));
    EXPECT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN) << "straight into the same race";
}

}  // namespace
