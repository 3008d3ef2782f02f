#pragma once

// The whole game booted in its window, for render tests that play it as a person would: the mouse
// presses, drags and releases through SDL's own event queue, and the picture is read back by its
// pixels. Screenshots a test keeps for people to look at go to the build tree's screenshots folder.

#include "autopilot/Autopilot.h"
#include "camera/CameraController.h"
#include "cars/Car.h"
#include "cars/FlickController.h"
#include "platform/math/Rotation.h"
#include "platform/spline/Spline.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "scenes/GameSession.h"
#include "screens/GameScreen.h"
#include "screens/LogoScreenController.h"
#include "screens/StartScreen.h"
#include "support/TempDir.h"
#include "support/WindowTestScene.h"
#include "track/TrackManager.h"
#include "tutorial/FTUEManager.h"
#include "ui/screens/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skid::testing {

// Where render tests leave the screenshots they keep: the build tree's "screenshots" folder.
inline std::filesystem::path ScreenshotPath(const std::string& name) {
    const std::filesystem::path folder = SKIDLINE_SCREENSHOT_DIR;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder / (name + ".png");
}

inline WindowOptions WindowOfSize(glm::ivec2 size) {
    WindowOptions options;
    options.size = size;
    return options;
}

class GameWindowTest : public ::testing::Test {
protected:
    // `device` none: the desktop's, whose region follows the locale the render tests pin.
    explicit GameWindowTest(const WindowOptions& options = {}, std::unique_ptr<Device> device = nullptr)
        : m_device(std::move(device)),
          m_session({.dataDirectory = m_dir.Path(),
                     .assetsDirectory = SKIDLINE_ASSETS_DIR,
                     .device = m_device.get(),
                     .calendar = QNScenes::SessionCalendar::REAL}),
          m_scene(m_session.GetEngine(), options) {
        if (!m_scene.Ready()) return;
        m_booted = m_session.Start() != QNScenes::GameSession::StartResult::NOT_BOOTED;
    }
    // The game quits while its window is still open, as a player closing it quits.
    ~GameWindowTest() override { m_session.Quit(); }

    // A press, a move or a release of the left button at a point in pixels from the bottom left.
    void Mouse(Uint32 type, glm::vec2 pixels) {
        SDL_Event event{};
        event.type = type;
        const int x = static_cast<int>(pixels.x);
        const int y = m_scene.window->GetDrawableSize().y - 1 - static_cast<int>(pixels.y);
        event.button.windowID = SDL_GetWindowID(m_scene.window->GetSdlWindow());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
        }
        SDL_PushEvent(&event);
        m_scene.RunFrames(1);
    }
    // A key press and release (Escape is the interface's back action).
    void Key(SDL_Keycode key) {
        for (Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
            SDL_Event event{};
            event.type = type;
            event.key.windowID = SDL_GetWindowID(m_scene.window->GetSdlWindow());
            event.key.keysym.sym = key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
            SDL_PushEvent(&event);
            m_scene.RunFrames(1);
        }
    }
    // The screen rectangle of a control of the current screen, by its path under the screen or
    // under its "Panel".
    std::optional<ui::Rect> ControlRect(const std::string& control) const {
        UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        if (!screen) return std::nullopt;
        Transform* found = nullptr;
        for (const char* path : {"", "Panel/"})
            if (!found) found = screen->GetTransform().Find(std::string(path) + control);
        if (!found) return std::nullopt;
        return ui::UILayout::ScreenRect(found->GetGameObject());
    }
    void Click(const std::string& control) {
        const auto rect = ControlRect(control);
        ASSERT_TRUE(rect.has_value()) << control;
        ClickAt(rect->Center());
    }
    void ClickAt(glm::vec2 pixels) {
        Mouse(SDL_MOUSEBUTTONDOWN, pixels);
        Mouse(SDL_MOUSEBUTTONUP, pixels);
    }
    // Frames until `done`, at most `maxFrames`; whether it came true.
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (done()) return true;
            m_scene.RunFrames(1);
        }
        return done();
    }
    // A launch opens on the logo: waits for its button and presses it, as a player does first.
    void PassTheLogo() {
        for (int frame = 0; frame < 120 && !LogoButtonShown(); ++frame) m_scene.RunFrames(1);
        ASSERT_TRUE(LogoButtonShown()) << "the logo's button";
        Click(QNGameplay::LogoScreenController::START_BUTTON);
        m_scene.RunFrames(2);
    }
    // The first race is the tutorial's. For a plain race: the game moved on to the second level
    // (the logo then opens the start screen, whose play starts it).
    void PassTheLogoIntoARaceWithoutTheTutorial() {
        m_scene.RunFrames(2);
        QNGameplay::TrackManager::IncAndSetIndex(1);
        QNGameplay::GameController::Instance()->ResetRace();
        PassTheLogo();
        for (int frame = 0; frame < 120 && Screen() != UI::ScreenID::START_SCREEN; ++frame)
            m_scene.RunFrames(1);
        ASSERT_EQ(Screen(), UI::ScreenID::START_SCREEN);
        m_scene.RunFrames(30);
        Click(QNGameplay::StartScreen::PLAY_BUTTON);
        m_scene.RunFrames(2);
    }
    bool TutorialPanelShown() const {
        const QNGameplay::GameScreen* screen = QNGameplay::GameScreen::GetGameScreen();
        return screen && screen->IsMainFTUEActive();
    }
    bool AtATutorialFreeze() const {
        const QNGameplay::FTUEManager* tutorial = QNGameplay::FTUEManager::Find();
        return tutorial && tutorial->IsActive() && tutorial->IsWaitingForFlick();
    }
    // Drags from the middle of the window towards the tutorial's target, holds until the guide
    // arrow shows the match, and releases; false when the match never came.
    bool FlickAtTheTutorialTarget() {
        const QNGameplay::Car& car = *QNGameplay::GameController::Instance()->GetCar();
        const glm::vec3 target = QNGameplay::FTUEManager::Find()->CurrentTarget();
        const float heading = Rotation::Yaw(target - car.GetTransform().GetPosition());
        const float cameraYaw = QNGameplay::CameraController::Instance()->GetTransform().GetEulerAngles().y;
        const glm::vec2 drag = QNGameplay::Autopilot::DragForHeading(heading, cameraYaw, 200.0f);
        const glm::vec2 centre = glm::vec2(m_scene.window->GetDrawableSize()) * 0.5f;
        Mouse(SDL_MOUSEBUTTONDOWN, centre);
        Mouse(SDL_MOUSEMOTION, centre + drag * 0.5f);
        Mouse(SDL_MOUSEMOTION, centre + drag);
        bool matched = false;
        for (int frame = 0; frame < 60 && !matched; ++frame) {
            matched = QNGameplay::FTUEManager::Find()->IsBoostArrowMatched();
            if (!matched) m_scene.RunFrames(1);
        }
        Mouse(SDL_MOUSEBUTTONUP, centre + drag);
        return matched;
    }
    bool LogoButtonShown() const {
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        if (!dynamic_cast<const QNGameplay::LogoScreenController*>(screen)) return false;
        const Transform* button = screen->GetTransform().Find(QNGameplay::LogoScreenController::START_BUTTON);
        return button && button->GetGameObject().IsActiveInHierarchy();
    }
    UI::ScreenID Screen() const {
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        return screen ? screen->GetScreenID() : UI::ScreenID::NONE;
    }
    // The player's car takes a flick now: the lights are out and it is on the road, waiting or
    // driving.
    bool CanFlick() {
        const QNGameplay::Car& car = *QNGameplay::GameController::Instance()->GetCar();
        const auto* flick = m_scene.engine.GetScene().FindObjectOfType<QNGameplay::FlickController>();
        using State = QNGameplay::Car::CarState;
        return flick && flick->HasGameStarted() && car.IsGrounded() &&
               (car.State() == State::WAITING_FOR_INPUT || car.State() == State::DRIVING);
    }
    // Flicks the player's car along the track by mouse whenever it can take one (at most every
    // third of a second) until `done`; false when `done` did not come within `maxFrames`.
    bool FlickUntil(const std::function<bool()>& done, int maxFrames = 60 * 120) {
        const QNGameplay::Car& car = *QNGameplay::GameController::Instance()->GetCar();
        for (int frame = 0; frame < maxFrames && !done(); ++frame) {
            // The tutorial race: its panel is clicked away and each freeze is served at its target.
            if (TutorialPanelShown())
                Click(std::string("PopupTutorial/") + QNGameplay::GameScreen::TUTORIAL_OK_BUTTON);
            else if (AtATutorialFreeze())
                FlickAtTheTutorialTarget();
            else if (CanFlick() && frame % 20 == 0)
                FlickAlongTheTrack(car);
            else
                m_scene.RunFrames(1);
        }
        return done();
    }
    // A full drag from the middle of the window that sends the car towards the track ahead.
    void FlickAlongTheTrack(const QNGameplay::Car& car) {
        const Spline* spline = QNGameplay::GameController::Instance()->GetTrackSpline();
        const glm::vec3 aim = car.SplinePointOffsetFromCar(25.0f / spline->GetLength());
        const float heading = Rotation::Yaw(aim - car.GetTransform().GetPosition());
        const float cameraYaw = QNGameplay::CameraController::Instance()->GetTransform().GetEulerAngles().y;
        const glm::vec2 drag = QNGameplay::Autopilot::DragForHeading(heading, cameraYaw, 200.0f);
        const glm::vec2 centre = glm::vec2(m_scene.window->GetDrawableSize()) * 0.5f;
        Mouse(SDL_MOUSEBUTTONDOWN, centre);
        Mouse(SDL_MOUSEMOTION, centre + drag * 0.5f);
        Mouse(SDL_MOUSEMOTION, centre + drag);
        Mouse(SDL_MOUSEBUTTONUP, centre + drag);
    }
    // Takes a picture of the next frame and keeps it as build/<preset>/screenshots/<name>.png.
    Screenshot Keep(const std::string& name) {
        Screenshot shot = m_scene.Capture();
        EXPECT_TRUE(shot.WritePng(ScreenshotPath(name))) << name;
        return shot;
    }

    TempDir m_dir;
    std::unique_ptr<Device> m_device;  // outlives the session, which uses it until it quits
    QNScenes::GameSession m_session;
    WindowScene m_scene;
    bool m_booted = false;
};

}  // namespace skid::testing
