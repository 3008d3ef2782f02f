// The game in its window: a race driven by the autopilot and read back by its pixels, and a race
// played with the mouse alone (the logo's button, drags and releases, Collect on the results, Play on
// the start screen).

#include "autopilot/Autopilot.h"
#include "camera/CameraController.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "gameplay/GameplayEvents.h"
#include "platform/device/Device.h"
#include "platform/math/Mathf.h"
#include "platform/math/Rotation.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/spline/Spline.h"
#include "platform/ui/RectTransform.h"
#include "progression/Theme.h"
#include "progression/ThemeManager.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/StartScreen.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "support/TempDir.h"
#include "support/WindowTestScene.h"
#include "track/TrackManager.h"
#include "ui/screens/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;
using UI::ScreenID;

using GameWindow = skid::testing::GameWindowTest;

TEST_F(GameWindow, ARaceByMouseThenCollectAndPlayLeadIntoTheNextRace) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    int finishes = 0, starts = 0;
    skid::Connection onRaceOver = GameplayEvents::RaceOver.Subscribe([&](int) { ++finishes; });
    skid::Connection onStart = GameplayEvents::GameStarted.Subscribe([&] { ++starts; });
    PassTheLogo();
    ASSERT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN)
        << "the logo's button leads a new player into the first race";

    ASSERT_TRUE(FlickUntil([&] { return finishes > 0; }));
    ASSERT_EQ(finishes, 1) << "the race was driven to the finish by mouse";
    // The finish is on show for a moment before the results.
    for (int frame = 0; frame < 60 * 3 && Screen() != ScreenID::LEVEL_COMPLETE; ++frame) m_scene.RunFrames(1);
    ASSERT_EQ(Screen(), ScreenID::LEVEL_COMPLETE);

    Click(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON);
    m_scene.RunFrames(2);
    ASSERT_EQ(Screen(), ScreenID::START_SCREEN) << "collect leads back to the start screen";
    Click(QNGameplay::StartScreen::PLAY_BUTTON);
    m_scene.RunFrames(2);
    EXPECT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN);
    EXPECT_EQ(starts, 2) << "the first race began with the logo's button, the second with play";
}

TEST_F(GameWindow, ARaceDrivenByTheAutopilotShowsTheTrackTheCarAndTheInterface) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    // A plain race: the tutorial's is pictured by a test of its own.
    m_scene.RunFrames(2);
    QNGameplay::TrackManager::IncAndSetIndex(1);
    QNGameplay::GameController::Instance()->ResetRace();
    m_session.StartAutopilot();  // it plays through the scripted pointer, not the mouse
    bool racing = false;
    skid::Connection onStart = GameplayEvents::RaceStarted.Subscribe([&] { racing = true; });
    for (int frame = 0; frame < 60 * 10 && !racing; ++frame) m_scene.RunFrames(1);
    ASSERT_TRUE(racing);
    m_scene.RunFrames(60 * 3);  // a few seconds into the race

    const Car& car = *QNGameplay::GameController::Instance()->GetCar();
    ASSERT_EQ(car.State(), Car::CarState::DRIVING);
    const QNGameplay::Theme* theme = QNGameplay::ThemeManager::Instance()->GetCurrent();
    ASSERT_NE(theme, nullptr);
    const skid::Screenshot shot = m_scene.Capture();
    const std::filesystem::path file = skid::testing::ScreenshotPath("race_autopilot");
    ASSERT_TRUE(shot.WritePng(file));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
    const glm::ivec2 size = shot.size;
    using skid::testing::IsShadeOf;
    using skid::testing::ShareOf;

    // The track surface fills the middle of the picture below the car.
    EXPECT_GT(ShareOf(shot, {size.x * 3 / 10, size.y * 60 / 100}, {size.x * 7 / 10, size.y * 85 / 100},
                      [&](const glm::vec4& p) { return IsShadeOf(p, theme->m_track); }),
              0.8f);
    // Beyond the track, the top corners show what lies past it: the water or the sky.
    for (int left : {0, size.x * 9 / 10})
        EXPECT_GT(ShareOf(shot, {left, 0}, {left + size.x / 10, size.y / 50},
                          [&](const glm::vec4& p) {
                              return IsShadeOf(p, theme->m_skybox) || IsShadeOf(p, theme->m_waterColour);
                          }),
                  0.8f)
            << "corner at x " << left;

    // The car is in view, and drawn: where it stands the picture is not the track.
    const skid::Camera* camera = skid::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 onScreen = camera->WorldToScreenPoint(car.GetTransform().GetPosition());
    ASSERT_GT(onScreen.z, 0.0f);
    ASSERT_GT(onScreen.x, 0.0f);
    ASSERT_LT(onScreen.x, static_cast<float>(size.x));
    ASSERT_GT(onScreen.y, 0.0f);
    ASSERT_LT(onScreen.y, static_cast<float>(size.y));
    const glm::ivec2 carPixel = m_scene.PicturePoint(glm::vec2(onScreen));
    EXPECT_LT(ShareOf(shot, carPixel - glm::ivec2(12), carPixel + glm::ivec2(12),
                      [&](const glm::vec4& p) { return IsShadeOf(p, theme->m_track); }),
              0.5f)
        << "car at " << carPixel.x << "," << carPixel.y;

    // The game screen's position number is drawn in white.
    const skid::Transform* number =
        UI::ScreenManager::Instance()->GetCurrentScreen()->GetTransform().Find("PositionNumber/Number");
    ASSERT_NE(number, nullptr);
    const auto rect = skid::ui::UILayout::ScreenRect(number->GetGameObject());
    ASSERT_TRUE(rect.has_value());
    const glm::ivec2 a = m_scene.PicturePoint({rect->min.x, rect->Max().y});
    const glm::ivec2 b = m_scene.PicturePoint({rect->Max().x, rect->min.y});
    EXPECT_GT(ShareOf(shot, a, b, skid::testing::IsWhite), 0.05f);
}

}  // namespace
