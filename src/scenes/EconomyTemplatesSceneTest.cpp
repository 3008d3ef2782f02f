/*
 * Builds the economy's prefabs in a running test engine and uses them as a player would. The
 * fixture registers the templates and starts the managers before a test body runs; the tests then
 * set the bank or open a popup, act, and read the outcome from the bank, the upgrade level, the
 * scene or a label. Time moves in two separate ways: RunFrames plays intros, outros and effects,
 * while m_clock supplies the time away from the game.
 */
#include "scenes/EconomyTemplates.h"

#include "core/events/CoreEvents.h"
#include "gameplay/UpgradeNames.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "progression/GameManager.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "screens/OfflineEarningsPopUp.h"
#include "screens/PopupClearInterstitial.h"
#include "screens/ProgressionPopUps.h"
#include "screens/UpgradeButton.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

namespace QNScenes {
namespace {

using QNGameplay::SimpleBank;
using QNGameplay::UpgradeManager;
using QNGameplay::UpgradeNames;

class EconomyTemplatesTest : public QNGameplay::testing::ProgressionTestScene {
protected:
    // The settings and both upgrades are in place before Start, so the clock starts with its
    // upgrade known. Both are registered with 0, and one purchase in the speed test is expected to
    // bring the level to 1.
    EconomyTemplatesTest() {
        RegisterEconomyTemplates(m_engine.GetResources());
        UpgradeManager* upgrades = UpgradeManager::Instance();
        const auto& sections = *m_settings.document->upgrades;
        upgrades->Register(UpgradeNames::UPGRADE_SPEED, sections.speedSettings.get(), 0);
        auto* earnings = QNGameplay::OfflineEarningsClock::Instance();
        earnings->Configure(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offlineSettings.get(), nullptr);
        upgrades->Register(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offlineSettings.get(), 0);
        upgrades->Configure(false);
        earnings->Start();
        // Called for the instance, not for its result: no test asks for the offline popup, which
        // has to come up by itself on resume.
        QNGameplay::ProgressionPopUps::Instance();
    }
};

TEST_F(EconomyTemplatesTest, TheSpeedButtonBuysALevelAndItsPressEffectGoesAfterASecond) {
    SimpleBank::Instance()->OverrideMoney(1000);
    skid::GameObject* root = m_engine.GetScene().Instantiate(UPGRADE_BUTTON_SPEED_TEMPLATE);
    m_engine.RunFrames(1);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetComponent<skid::ui::Button>()->Press());
    EXPECT_EQ(UpgradeManager::Instance()->GetLevel(UpgradeNames::UPGRADE_SPEED), 1);
    // Counts instead of finding, so a second copy of the effect would fail the test too. It walks
    // direct children, so the effect has to hang under the button's root.
    auto effects = [&] {
        int count = 0;
        for (skid::Transform* child : root->GetTransform().Children())
            count += child->GetGameObject().GetName() == "UpgradePress";  // the copy takes the last part
        return count;
    };
    EXPECT_EQ(effects(), 1);
    m_engine.RunFrames(70);  // a little over the effect's second
    EXPECT_EQ(effects(), 0);
}

TEST_F(EconomyTemplatesTest, TheOfflinePopupPaysOnItsContinueButtonAfterItsOutro) {
    SimpleBank::Instance()->OverrideMoney(0);
    // The time between pause and resume counts as time away: 3600 * 1000 is an hour in
    // milliseconds, and 60 minutes at 5 coins give 300.
    QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(true);
    m_clock.Advance(int64_t{3600} * 1000);
    QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(false);
    // Looked up with no frame in between, so the resume event has to create the popup before it
    // returns.
    auto* popup = m_engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetAmountText(), "$300") << "5 coins a minute for an hour";
    skid::GameObject* button = m_engine.GetScene().Find("ContinueButton");
    ASSERT_NE(button, nullptr);
    m_engine.RunFrames(30);  // past the intro
    // Both presses land before another frame runs, so the button still accepts the second; a
    // balance of 300 and not 600 shows that it paid once.
    EXPECT_TRUE(button->GetComponent<skid::ui::Button>()->Press());
    EXPECT_TRUE(button->GetComponent<skid::ui::Button>()->Press()) << "a second tap during the outro";
    EXPECT_EQ(SimpleBank::Instance()->Money(), 300);
    m_engine.RunFrames(30);
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>(), nullptr);
}

TEST_F(EconomyTemplatesTest, TheOfflinePopupKeepsPressesFromTheScreenUnderItAndBackCollectsOnce) {
    // A screen under the popup whose button covers it all, as Play would a thumb's reach.
    skid::GameObject* screen = m_engine.GetScene().CreateGameObject("Screen");
    screen->AddComponent<skid::ui::Canvas>();
    skid::GameObject* play = m_engine.GetScene().CreateGameObject("PlayButton", &screen->GetTransform());
    play->AddComponent<skid::ui::RectTransform>()->StretchToParent();
    play->AddComponent<skid::ui::Image>();
    play->AddComponent<skid::ui::Button>();
    // On the 540 x 960 reference screen the second point is the centre, and this one lies 420
    // units from it along the height.
    const glm::vec2 outsideThePanel{270.0f, 900.0f};
    const glm::vec2 middle{270.0f, 480.0f};
    // Checked before the popup opens: the later comparison would otherwise pass even if nothing
    // had covered the button.
    ASSERT_EQ(skid::ui::EventSystem::Current()->ControlAt(outsideThePanel),
              play->GetComponent<skid::ui::Button>());

    SimpleBank::Instance()->OverrideMoney(0);
    QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(true);
    m_clock.Advance(int64_t{3600} * 1000);
    QNCore::Events::CoreEvents::SendHighPriorityOnApplicationPauseEvent(false);
    m_engine.RunFrames(30);  // past the intro
    ASSERT_NE(m_engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>(), nullptr);
    for (glm::vec2 point : {outsideThePanel, middle})
        EXPECT_NE(skid::ui::EventSystem::Current()->ControlAt(point), play->GetComponent<skid::ui::Button>())
            << point.x << "," << point.y;

    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    EXPECT_EQ(SimpleBank::Instance()->Money(), 300) << "back collects, once";
    m_engine.RunFrames(30);
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>(), nullptr);
    // Asks again with no further pause or clock step, so a popup here would mean the same hour was
    // offered twice.
    QNGameplay::OfflineEarningsClock::Instance()->CheckOfflineEarnings();
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::OfflineEarningsPopUp>(), nullptr)
        << "the time away was paid";
}

TEST_F(EconomyTemplatesTest, TheInterstitialCoverClosesFromTheAdLogicOrItsButton) {
    using QNGameplay::PopupClearInterstitial;
    ASSERT_NE(QNCore::UI::PopUpBase::ShowPopup<PopupClearInterstitial>(PopupClearInterstitial::RESOURCE_NAME),
              nullptr);
    EXPECT_NE(PopupClearInterstitial::Current(), nullptr);
    PopupClearInterstitial::ClosePopUp();
    EXPECT_EQ(PopupClearInterstitial::Current(), nullptr);
    PopupClearInterstitial::ClosePopUp();  // nothing left to close
    // The cover stops being current at once, but the active count is read after a frame. The next
    // part finds its button by name across the scene, so the first cover has to be gone by then.
    m_engine.RunFrames(1);
    EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 0);

    ASSERT_NE(QNCore::UI::PopUpBase::ShowPopup<PopupClearInterstitial>(PopupClearInterstitial::RESOURCE_NAME),
              nullptr);
    EXPECT_TRUE(m_engine.GetScene().Find("CloseButton")->GetComponent<skid::ui::Button>()->Press());
    m_engine.RunFrames(1);
    EXPECT_EQ(PopupClearInterstitial::Current(), nullptr);
    EXPECT_EQ(QNCore::UI::PopUpBase::NumPopupsActive(), 0);
}

TEST_F(EconomyTemplatesTest, TheCoinDisplaysShowTheBalance) {
    SimpleBank::Instance()->OverrideMoney(12345);
    skid::GameObject* widget = m_engine.GetScene().Instantiate(COIN_WIDGET_TEMPLATE);
    skid::GameObject* bank = m_engine.GetScene().Instantiate(BANK_DISPLAY_TEMPLATE);
    m_engine.RunFrames(1);
    // The same balance in two formats: the coin widget has no thousands separator, the bank
    // display has one.
    EXPECT_EQ(widget->GetComponentInChildren<skid::ui::Text>()->GetText(), "$12345");
    EXPECT_EQ(bank->GetComponentInChildren<skid::ui::Text>()->GetText(), "$12,345");
}

}  // namespace
}  // namespace QNScenes
