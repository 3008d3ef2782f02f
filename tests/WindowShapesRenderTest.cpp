// The game in windows of four shapes: a phone (9:16), a tall phone (9:19.5), a tablet (3:4) and a
// desktop (16:9). In each, the race HUD, the level banner and the start screen's controls are
// inside the window, found there by their screen rectangles and by their pixels; the start
// screen's Play button starts the next race, the opponents' names keep out of the HUD, and a
// two-digit place shows whole on one line.

#include "cars/Car.h"
#include "cars/FlickController.h"
#include "gameplay/GameplayEvents.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "race/GameController.h"
#include "screens/GameScreen.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/LogoScreenController.h"
#include "screens/StartScreen.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "ui/screens/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;
using UI::ScreenID;

struct Shape {
    const char* name;  // in screenshot names
    glm::ivec2 size;   // window points
};

// Sizes that fit the test display (1280 x 1024) whole.
const Shape SHAPES[] = {
    {"9x16", {540, 960}}, {"9x19_5", {440, 953}}, {"3x4", {720, 960}}, {"16x9", {960, 540}}};

// Linear RGBA of the designers' colours the checks look for.
constexpr glm::vec4 PLAY_GREEN{0.20f, 0.75f, 0.30f, 1.0f};
constexpr glm::vec4 COIN_YELLOW{1.0f, 0.85f, 0.20f, 1.0f};
// The position number's font size over its box's height, as the game screen lays it out.
constexpr float NUMBER_FONT_TO_BOX = 110.0f / 130.0f;

bool IsNear(const glm::vec4& pixel, const glm::vec4& colour) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - colour[c]) > 0.06f) return false;
    return true;
}

class WindowShapes : public skid::testing::GameWindowTest, public ::testing::WithParamInterface<Shape> {
protected:
    WindowShapes() : GameWindowTest(skid::testing::WindowOfSize(GetParam().size)) {}

    std::string ShotName(const char* what) const { return std::string(what) + "_" + GetParam().name; }

    // The screen rectangle of an object by its path under the current screen, which must lie
    // inside the window.
    skid::ui::Rect InsideTheWindow(const std::string& path) {
        const auto rect = ControlRect(path);
        EXPECT_TRUE(rect.has_value()) << path;
        if (!rect) return {};
        const glm::vec2 window = glm::vec2(m_scene.window->GetDrawableSize());
        EXPECT_GE(rect->min.x, -0.5f) << path << " leaves the window on the left";
        EXPECT_GE(rect->min.y, -0.5f) << path << " leaves the window at the bottom";
        EXPECT_LE(rect->Max().x, window.x + 0.5f) << path << " leaves the window on the right";
        EXPECT_LE(rect->Max().y, window.y + 0.5f) << path << " leaves the window at the top";
        return *rect;
    }

    // The share of a screen rectangle's pixels in the picture that pass `test`.
    template <typename Test>
    float Ink(const skid::Screenshot& shot, const skid::ui::Rect& rect, Test&& test) {
        const glm::ivec2 a = m_scene.PicturePoint({rect.min.x, rect.Max().y});
        const glm::ivec2 b = m_scene.PicturePoint({rect.Max().x, rect.min.y});
        const glm::ivec2 lo = glm::clamp(glm::min(a, b), glm::ivec2(0), shot.size);
        const glm::ivec2 hi = glm::clamp(glm::max(a, b), glm::ivec2(0), shot.size);
        return skid::testing::ShareOf(shot, lo, hi, test);
    }

    // Where the player's car is seen, in window pixels from the bottom left.
    glm::vec2 CarOnScreen() const {
        const Car& car = *QNGameplay::GameController::Instance()->GetCar();
        const skid::Camera* camera = skid::Camera::Main();
        if (!camera) return glm::vec2(-1.0f);
        return glm::vec2(camera->WorldToScreenPoint(car.GetTransform().GetPosition()));
    }

    // The smallest and largest picture points in a screen rectangle whose pixels pass `test`
    // (the smallest above the largest when none does).
    template <typename Test>
    std::pair<glm::ivec2, glm::ivec2> InkBounds(const skid::Screenshot& shot, const skid::ui::Rect& rect,
                                                Test&& test) {
        const glm::ivec2 a = m_scene.PicturePoint({rect.min.x, rect.Max().y});
        const glm::ivec2 b = m_scene.PicturePoint({rect.Max().x, rect.min.y});
        const glm::ivec2 lo = glm::clamp(glm::min(a, b), glm::ivec2(0), shot.size);
        const glm::ivec2 hi = glm::clamp(glm::max(a, b), glm::ivec2(0), shot.size);
        glm::ivec2 inkMin = hi, inkMax = lo;
        for (int y = lo.y; y < hi.y; ++y)
            for (int x = lo.x; x < hi.x; ++x)
                if (test(shot.Pixel(x, y))) {
                    inkMin = glm::min(inkMin, glm::ivec2(x, y));
                    inkMax = glm::max(inkMax, glm::ivec2(x, y));
                }
        return {inkMin, inkMax};
    }

    // Every opponent's label that shows lies under the HUD band, below the labels' area top.
    void ExpectLabelsClearOfTheHUD() {
        const auto area = ControlRect("AIHUD");
        ASSERT_TRUE(area.has_value());
        int shown = 0;
        for (const skid::Transform* child :
             UI::ScreenManager::Instance()->GetCurrentScreen()->GetTransform().Find("AIHUD")->Children()) {
            const skid::GameObject& label = child->GetGameObject();
            if (!label.IsActiveInHierarchy() || !(skid::ui::CanvasGroup::EffectiveAlpha(label) > 0.0f))
                continue;
            const auto rect = skid::ui::UILayout::ScreenRect(label);
            ASSERT_TRUE(rect.has_value());
            EXPECT_LE(rect->Max().y, area->Max().y + 0.5f) << label.GetName() << " shows over the HUD";
            ++shown;
        }
        EXPECT_GT(shown, 0) << "the nearest opponents' names show";
    }

    // Frames until `done` holds or `frames` have run; true when it holds.
    template <typename Done>
    bool RunUntil(Done&& done, int frames) {
        for (int i = 0; i < frames && !done(); ++i) m_scene.RunFrames(1);
        return done();
    }

    // Flicks the car along the track until the race is over.
    bool DriveToTheFinish() {
        bool over = false;
        skid::Connection onOver = GameplayEvents::RaceOver.Subscribe([&](int) { over = true; });
        return FlickUntil([&] { return over; });
    }
};

TEST_P(WindowShapes, TheStartScreenAndTheRaceHUDFitTheWindow) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    using skid::testing::IsWhite;

    // The logo first, its button inside the window.
    for (int frame = 0; frame < 120 && !LogoButtonShown(); ++frame) m_scene.RunFrames(1);
    ASSERT_TRUE(LogoButtonShown());
    {
        const skid::Screenshot shot = Keep(ShotName("logo"));
        EXPECT_GT(Ink(shot, InsideTheWindow(QNGameplay::LogoScreenController::START_BUTTON), IsWhite), 0.02f);
    }
    PassTheLogo();

    // The first race: the level banner during the countdown, clear of the car.
    m_scene.RunFrames(120);  // two seconds into the countdown: the camera has come round behind the car
    ASSERT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN);
    {
        const skid::Screenshot shot = Keep(ShotName("countdown"));
        const skid::ui::Rect banner = InsideTheWindow("LevelNumberSequence");
        EXPECT_GT(Ink(shot, InsideTheWindow("LevelNumberSequence/Number"), IsWhite), 0.03f);
        InsideTheWindow("StartingSequence");
        // The car and a margin round it, in window pixels.
        const float margin = 0.05f * static_cast<float>(m_scene.window->GetDrawableSize().y);
        const skid::ui::Rect car{CarOnScreen() - glm::vec2(margin), glm::vec2(2.0f * margin)};
        EXPECT_TRUE(banner.min.y > car.Max().y || banner.Max().y < car.min.y) << "the banner hides the car";
    }
    ASSERT_TRUE(DriveToTheFinish());
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 5));
    m_scene.RunFrames(30);
    {
        const skid::Screenshot shot = Keep(ShotName("results"));
        EXPECT_GT(Ink(shot, InsideTheWindow(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON),
                      [](const glm::vec4& p) { return IsNear(p, PLAY_GREEN); }),
                  0.4f);
    }
    Click(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON);
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::START_SCREEN; }, 60 * 3));
    m_scene.RunFrames(30);

    // The start screen: the title, the bank and Play, all drawn inside the window.
    {
        const skid::Screenshot shot = Keep(ShotName("start"));
        const auto yellow = [](const glm::vec4& p) { return IsNear(p, COIN_YELLOW); };
        EXPECT_GT(Ink(shot, InsideTheWindow("Title"), yellow), 0.05f);
        EXPECT_GT(Ink(shot, InsideTheWindow(QNGameplay::StartScreen::PLAY_BUTTON),
                      [](const glm::vec4& p) { return IsNear(p, PLAY_GREEN); }),
                  0.4f);
        EXPECT_GT(Ink(shot, InsideTheWindow("BankDisplay"), yellow), 0.02f);
    }
    Click(QNGameplay::StartScreen::PLAY_BUTTON);
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60)) << "Play was pressed";

    // The second race has opponents: the HUD a few seconds in.
    bool racing = false;
    skid::Connection onStart = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    ASSERT_TRUE(RunUntil([&] { return racing; }, 60 * 10));
    const Car& car = *QNGameplay::GameController::Instance()->GetCar();
    FlickAlongTheTrack(car);
    m_scene.RunFrames(60);
    FlickAlongTheTrack(car);
    m_scene.RunFrames(30);
    {
        const skid::Screenshot shot = Keep(ShotName("hud"));
        EXPECT_GT(Ink(shot, InsideTheWindow("LevelBar/Level"), IsWhite), 0.03f);
        InsideTheWindow("LevelBar");
        EXPECT_GT(Ink(shot, InsideTheWindow("PositionNumber/Number"), IsWhite), 0.05f);
        EXPECT_GT(Ink(shot, InsideTheWindow("PositionNumber/Extension"), IsWhite), 0.03f);
        for (const char* row : {"RealTimeRanking/Row0", "RealTimeRanking/Row1", "RealTimeRanking/Row2"})
            EXPECT_GT(Ink(shot, InsideTheWindow(std::string(row) + "/Name"), IsWhite), 0.01f) << row;
        ExpectLabelsClearOfTheHUD();
    }

    // A two-digit place, as in a big field: one line, whole, inside the window.
    auto* screen = QNGameplay::GameScreen::GetGameScreen();
    ASSERT_NE(screen, nullptr);
    screen->SetEnabled(false);  // it would show the race's own place again
    screen->GetTransform()
        .Find("PositionNumber/Number")
        ->GetGameObject()
        .GetComponent<skid::ui::Text>()
        ->SetText("10");
    const skid::Screenshot shot = Keep(ShotName("hud_10th"));
    const skid::ui::Rect number = InsideTheWindow("PositionNumber/Number");
    const float fontPixels = number.size.y * NUMBER_FONT_TO_BOX;
    // The white ink left of the suffix, from the window's left edge, a line above and below.
    const skid::ui::Rect search{{0.0f, number.min.y - fontPixels},
                                {number.Max().x, number.size.y + 2.0f * fontPixels}};
    const auto [inkMin, inkMax] = InkBounds(shot, search, IsWhite);
    ASSERT_LT(inkMin.x, inkMax.x) << "no number drawn";
    EXPECT_LT(inkMax.y - inkMin.y, fontPixels) << "the number wraps onto a second line";
    EXPECT_GT(inkMin.x, 1) << "the number is cut at the window's left edge";
    EXPECT_GT(inkMax.x - inkMin.x, fontPixels * 0.8f) << "both digits are drawn";
}

INSTANTIATE_TEST_SUITE_P(Aspects, WindowShapes, ::testing::ValuesIn(SHAPES),
                         [](const ::testing::TestParamInfo<Shape>& instance) {
                             return std::string(instance.param.name);
                         });

}  // namespace
