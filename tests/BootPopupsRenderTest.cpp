// What a player meets at launch, in the window: the logo with their car, the information popup
// and the offline-earnings popup over it, each kept as a screenshot and read back by its pixels.

#include "core/Tessam.h"
#include "core/utils/TimeUtils.h"
#include "platform/render/Camera.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "screens/LogoScreenController.h"
#include "screens/OfflineEarningsPopUp.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "ui/popups/PopUpInfo.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using QNGameplay::LogoScreenController;
using skid::testing::IsExactly;
using skid::testing::ShareOf;
using UI::ScreenID;

class BootPopups : public skid::testing::GameWindowTest {
protected:
    LogoScreenController* Logo() const {
        return dynamic_cast<LogoScreenController*>(UI::ScreenManager::Instance()->GetCurrentScreen());
    }
    // The logo as it stands once its button has come.
    void ToTheLogo() {
        m_scene.RunFrames(60);
        ASSERT_NE(Logo(), nullptr);
        m_sky = skid::Camera::Main()->GetBackgroundColor();
    }
    float SkyShare(const skid::Screenshot& shot, glm::ivec2 min, glm::ivec2 max) const {
        return ShareOf(shot, min, max, [&](const glm::vec4& p) { return IsExactly(p, m_sky); });
    }
    // The band at the top of the picture, above the logo's title.
    static glm::ivec2 TopMin() { return {0, 0}; }
    static glm::ivec2 TopMax(const skid::Screenshot& shot) { return {shot.size.x, shot.size.y / 20}; }
    glm::vec2 StartButtonCentre() {
        auto rect = ControlRect(LogoScreenController::START_BUTTON);
        return rect ? rect->Center() : glm::vec2(-1.0f);
    }

    glm::vec4 m_sky{0.0f};
};

TEST_F(BootPopups, TheLogoShowsThePlayersCarThroughItsOwnCameraAndItsStartButton) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ToTheLogo();
    const skid::Screenshot shot = Keep("boot_logo");
    const glm::ivec2 size = shot.size;
    EXPECT_GT(SkyShare(shot, TopMin(), TopMax(shot)), 0.95f) << "the logo's sky, not the race's world";
    // The car on its stand fills the middle of the picture, between the title and the button.
    EXPECT_LT(SkyShare(shot, {size.x * 3 / 10, size.y * 45 / 100}, {size.x * 7 / 10, size.y * 60 / 100}),
              0.5f);
    ASSERT_NE(Logo()->GetShownCar(), nullptr);

    ClickAt(StartButtonCentre());
    m_scene.RunFrames(2);
    EXPECT_EQ(Screen(), ScreenID::GAMEPLAY_SCREEN) << "a new player's first race";
}

TEST_F(BootPopups, TheInformationPopupShadesTheLogoKeepsItsButtonAwayAndClosesOnOk) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ToTheLogo();
    QNCore::Tessam::ShowPopUpInfo({});
    m_scene.RunFrames(30);  // past its intro
    const skid::Screenshot shot = Keep("info_popup");
    EXPECT_LT(SkyShare(shot, TopMin(), TopMax(shot)), 0.05f) << "the shade lies over the whole logo";

    ClickAt(StartButtonCentre());
    m_scene.RunFrames(2);
    ASSERT_NE(Logo(), nullptr) << "the popup keeps the press from the logo's button";
    auto* popup = m_scene.engine.GetScene().FindObjectOfType<QNCore::UI::PopUpInfo>();
    ASSERT_NE(popup, nullptr);
    const skid::Transform* ok = popup->GetTransform().Find("Panel/OkButton");
    ASSERT_NE(ok, nullptr);
    ClickAt(skid::ui::UILayout::ScreenRect(ok->GetGameObject())->Center());
    m_scene.RunFrames(30);
    EXPECT_EQ(m_scene.engine.GetScene().FindObjectOfType<QNCore::UI::PopUpInfo>(), nullptr);
}

TEST_F(BootPopups, TheOfflineEarningsPopupHoldsThePressesUnderItAndBackCollects) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ToTheLogo();
    // An hour away, as if the game had been closed since.
    QNCore::Tessam::SetInt(QNGameplay::OfflineEarningsClock::WHILE_AWAY_TIME_STAMP_KEY,
                           static_cast<int32_t>(QNCore::Utils::TimeUtils::GetEpochTimeSeconds() - 3600));
    QNGameplay::OfflineEarningsClock::Instance()->CheckOfflineEarnings();
    auto* popup = m_scene.engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>();
    ASSERT_NE(popup, nullptr);
    const int32_t amount = popup->GetAmount();
    EXPECT_GT(amount, 0);
    m_scene.RunFrames(30);
    const skid::Screenshot shot = Keep("offline_earnings_popup");
    EXPECT_LT(SkyShare(shot, TopMin(), TopMax(shot)), 0.05f) << "the shade lies over the whole logo";

    const int64_t before = QNGameplay::SimpleBank::Instance()->Money();
    ClickAt(StartButtonCentre());
    m_scene.RunFrames(2);
    ASSERT_NE(Logo(), nullptr) << "no race starts under the popup";
    Key(SDLK_ESCAPE);
    m_scene.RunFrames(30);
    EXPECT_EQ(m_scene.engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>(), nullptr);
    EXPECT_EQ(QNGameplay::SimpleBank::Instance()->Money() - before, amount) << "back collects the coins";
}

}  // namespace
