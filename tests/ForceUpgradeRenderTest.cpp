// The forced-upgrade popup in the window, over the logo the game opens on: the shade over the whole
// screen, its message and its upgrade button, kept as a screenshot and read back by its pixels. The
// back key and presses outside it do not get the player past it.

#include "boot/Bootstrap.h"
#include "platform/render/Camera.h"
#include "scenes/BootScene.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "ui/popups/CoreUI.h"
#include "ui/popups/PopupForceUpgrade.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using QNCore::UI::PopupForceUpgrade;
using QNGameplay::LogoScreenController;
using skid::testing::IsExactly;
using skid::testing::IsWhite;
using skid::testing::ShareOf;

class ForceUpgradeWindow : public skid::testing::GameWindowTest {
protected:
    PopupForceUpgrade* Popup() { return m_scene.engine.GetScene().FindObjectOfType<PopupForceUpgrade>(); }
    // A part of the popup in picture coordinates (rows from the top).
    static std::pair<glm::ivec2, glm::ivec2> PictureRect(const skid::Screenshot& shot,
                                                         const skid::Transform& part) {
        const auto rect = skid::ui::UILayout::ScreenRect(part.GetGameObject());
        const glm::ivec2 min{static_cast<int>(rect->min.x), shot.size.y - static_cast<int>(rect->Max().y)};
        const glm::ivec2 max{static_cast<int>(rect->Max().x), shot.size.y - static_cast<int>(rect->min.y)};
        return {glm::max(min, glm::ivec2(0)), glm::min(max, shot.size)};
    }
};

TEST_F(ForceUpgradeWindow, ThePopupCoversTheLogoWithItsMessageAndUpgradeButtonAndHoldsThePlayer) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    m_scene.RunFrames(60);
    ASSERT_NE(dynamic_cast<LogoScreenController*>(UI::ScreenManager::Instance()->GetCurrentScreen()),
              nullptr);
    const glm::vec4 sky = skid::Camera::Main()->GetBackgroundColor();
    const auto logoButton = ControlRect(LogoScreenController::START_BUTTON);
    ASSERT_TRUE(logoButton.has_value());

    // Opened as the server client's delegate opens it.
    auto opened = QNCore::Bootstrap::Instance()->GetCoreUI()->OpenPopUp(QNScenes::FORCE_UPGRADE_POPUP);
    ASSERT_NE(opened, nullptr);
    m_scene.RunFrames(30);  // past its intro
    PopupForceUpgrade* popup = Popup();
    ASSERT_NE(popup, nullptr);
    const skid::Screenshot shot = Keep("force_upgrade_popup");

    const float skyAtTop = ShareOf(shot, {0, 0}, {shot.size.x, shot.size.y / 20},
                                   [&](const glm::vec4& p) { return IsExactly(p, sky); });
    EXPECT_LT(skyAtTop, 0.05f) << "the shade lies over the whole logo";
    const skid::Transform* button = popup->GetTransform().Find("Panel/UpgradeButton");
    const skid::Transform* body = popup->GetTransform().Find("Panel/Body");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(body, nullptr);
    const auto [buttonMin, buttonMax] = PictureRect(shot, *button);
    EXPECT_GT(ShareOf(shot, buttonMin, buttonMax,
                      [](const glm::vec4& p) { return p.g > p.r + 0.2f && p.g > p.b + 0.2f; }),
              0.5f)
        << "the green upgrade button";
    EXPECT_GT(ShareOf(shot, buttonMin, buttonMax, IsWhite), 0.01f) << "its label";
    const auto [bodyMin, bodyMax] = PictureRect(shot, *body);
    EXPECT_GT(ShareOf(shot, bodyMin, bodyMax, IsWhite), 0.01f) << "the message";

    // Neither the back key nor a press on the logo's button underneath gets past it.
    Key(SDLK_ESCAPE);
    ClickAt(logoButton->Center());
    m_scene.RunFrames(30);
    EXPECT_NE(Popup(), nullptr);
    EXPECT_NE(dynamic_cast<LogoScreenController*>(UI::ScreenManager::Instance()->GetCurrentScreen()), nullptr)
        << "no race starts under the popup";
}

}  // namespace
