// The menus built from the shipped templates on a root canvas: the start screen's upgrades, the
// results screen and the new-car popup, as a player's taps and the back key reach them.

#include "core/events/CoreEvents.h"
#include "gameplay/UpgradeNames.h"
#include "platform/render/Camera.h"
#include "platform/storage/Files.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SceneView.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "progression/GameManager.h"
#include "progression/OfflineEarningsClock.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "race/GameController.h"
#include "scenes/CarUnlockTemplates.h"
#include "scenes/EconomyTemplates.h"
#include "scenes/ScreenTemplates.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/NewCarUnlockStage.h"
#include "screens/PopUpNewCar.h"
#include "screens/StartScreen.h"
#include "screens/UpgradeButton.h"
#include "services/localisation/TextManager.h"
#include "support/ProgressionTestScene.h"
#include "support/RaceTestScene.h"
#include "support/ShippedScreensTestScene.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace QNScenes {
namespace {

using QNGameplay::CarUnlockManager;
using QNGameplay::SimpleBank;
using QNGameplay::UpgradeButton;
using QNGameplay::UpgradeManager;
using QNGameplay::UpgradeNames;

// The shipped screens with the shipped upgrades registered.
class MenuScreensTest : public testing::ShippedScreensTestScene {
protected:
    // The event system and the game controller are asked for only for the side effect, before a
    // screen is pushed. The settings are lent as raw pointers from the document, which keeps
    // owning them. The earnings clock is configured before its upgrade is registered, and started
    // last, once the manager is configured.
    MenuScreensTest() {
        skid::ui::EventSystem::Current();
        QNGameplay::GameController::Instance();
        UpgradeManager* upgrades = UpgradeManager::Instance();
        const auto& sections = *m_settings.document->upgrades;
        upgrades->Register(UpgradeNames::UPGRADE_SPEED, sections.speedSettings.get(), 0);
        auto* earnings = QNGameplay::OfflineEarningsClock::Instance();
        earnings->Configure(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offlineSettings.get(), nullptr);
        upgrades->Register(UpgradeNames::UPGRADE_OFFLINE_EARNINGS, sections.offlineSettings.get(), 0);
        upgrades->Register(UpgradeNames::UPGRADE_BONUS_COINS, sections.bonusCoinSettings.get(), 0);
        upgrades->Configure(true);
        earnings->Start();
    }

    // An object without a screen rectangle records a failure and yields a default one, so the test
    // goes on without reading an empty optional. ASSERT cannot be used here, as it needs a
    // function that returns void.
    skid::ui::Rect RectOf(const skid::GameObject& object) const {
        const auto rect = skid::ui::UILayout::ScreenRect(object);
        EXPECT_TRUE(rect.has_value()) << object.GetName();
        return rect.value_or(skid::ui::Rect{});
    }
    // A tap as a thumb gives it: down in one frame, up in the next.
    void Tap(glm::vec2 at) {
        m_engine.GetScriptedPointer().Press(at);
        m_engine.GetScriptedPointer().NextFrame();
        m_engine.GetScriptedPointer().Release();
        // Callers check the result straight after the tap, so the frames that handle the release
        // run here. Any animation the tap starts may already be under way on return.
        Frames(2);
    }
    // Counts over the whole record of the fixture, not since the last call, and compares the full
    // name, including any suffix.
    int Played(const std::string& clip) const {
        return static_cast<int>(std::count(m_audio.Played().begin(), m_audio.Played().end(), clip));
    }
    void StartScreen(int64_t coins) {
        // The balance is set before the push, so the buttons come up already knowing which
        // upgrades are within reach.
        SimpleBank::Instance()->OverrideMoney(coins);
        UI::GameScreenManager::PushScreen(UI::ScreenID::START_SCREEN);
        Frames(2);
    }

    static constexpr const char* SPEED = "UpgradeButtonSpeed";  // the copies take their template's last part
    static constexpr const char* BONUS = "UpgradeButtonBonusCoins";
};

bool Inside(const skid::ui::Rect& inner, const skid::ui::Rect& outer) {
    constexpr float SLACK = 0.5f;  // pixels
    return inner.min.x >= outer.min.x - SLACK && inner.min.y >= outer.min.y - SLACK &&
           inner.Max().x <= outer.Max().x + SLACK && inner.Max().y <= outer.Max().y + SLACK;
}

// The comparisons are strict, so rectangles that only share an edge do not overlap: 0..10 and
// 10..20 fail at 10 < 10.
bool Overlap(const skid::ui::Rect& a, const skid::ui::Rect& b) {
    return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
}

TEST_F(MenuScreensTest, AnUpgradesPressPlaysItsPressAndItsEffectStaysInsideTheButton) {
    StartScreen(1000);
    skid::GameObject* speed = OnScreen(SPEED);
    skid::GameObject* play = OnScreen(QNGameplay::StartScreen::PLAY_BUTTON);
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(play, nullptr);
    // Taken before the tap, so the effect is measured against the button at rest, even if the
    // press animation changes its size.
    const skid::ui::Rect button = RectOf(*speed);
    EXPECT_FALSE(Overlap(button, RectOf(*play)));

    Tap(button.Center());
    EXPECT_EQ(UpgradeManager::Instance()->GetLevel(UpgradeNames::UPGRADE_SPEED), 1);
    EXPECT_EQ(speed->GetComponent<QNCore::UI::UIAnimator>()->GetCurrentAnim(), UpgradeButton::ANIM_PRESS);
    skid::Transform* effect = speed->GetTransform().Find("UpgradePress");
    ASSERT_NE(effect, nullptr);
    // The effect is looked up again after every frame because it may have been destroyed, and a
    // null ends the loop. The button's return to rest is therefore checked when the effect has
    // gone, or after 45 frames at the latest.
    for (int frame = 0; frame < 45 && effect; ++frame) {
        const skid::ui::Rect shown = RectOf(effect->GetGameObject());
        EXPECT_TRUE(Inside(shown, button)) << "frame " << frame;
        EXPECT_FALSE(Overlap(shown, RectOf(*play))) << "frame " << frame;
        Frames(1);
        effect = speed->GetTransform().Find("UpgradePress");
    }
    EXPECT_EQ(speed->GetComponent<QNCore::UI::UIAnimator>()->GetCurrentAnim(), UpgradeButton::ANIM_DEFAULT)
        << "back to rest after the press";
}

TEST_F(MenuScreensTest, TheTopSpeedReadsInWholeKilometresAnHour) {
    StartScreen(1000);
    // Finds the label anew on each call, so the second reading does not depend on a pointer from
    // before the purchase.
    const auto value = [&] {
        return OnScreen(std::string(SPEED) + "/Value")->GetComponent<skid::ui::Text>();
    };
    // Metres a second times 3.6: 90 gives exactly 324, while 91.75 gives 330.3 and shows as 330.
    EXPECT_EQ(value()->GetText(), "324 km/h") << "90 m/s";
    Tap(RectOf(*OnScreen(SPEED)).Center());
    EXPECT_EQ(value()->GetText(), "330 km/h") << "91.75 m/s";
    EXPECT_EQ(OnScreen(std::string(BONUS) + "/Value")->GetComponent<skid::ui::Text>()->GetText(), "x1")
        << "the other upgrades keep their own units";
}

TEST_F(MenuScreensTest, ATapOnAnUpgradeOutOfReachShakesItWithTheNegativeSoundAndBuysNothing) {
    StartScreen(25);  // the speed costs 20, the crate bonus 30
    skid::GameObject* bonus = OnScreen(BONUS);
    ASSERT_NE(bonus, nullptr);
    // The premise of the test: the button is disabled, yet a tap on it must still be noticed and
    // answered.
    ASSERT_FALSE(bonus->GetComponent<skid::ui::Button>()->IsInteractable());
    const float restingX = bonus->GetTransform().GetLocalPosition().x;
    // The audio record holds the clip with this suffix, and the count compares whole names, so the
    // constant alone would match nothing.
    const std::string negative = std::string(UpgradeButton::SOUND_BUTTON_NEGATIVE) + "@2";

    Tap(RectOf(*bonus).Center());
    EXPECT_EQ(Played(negative), 1);
    EXPECT_EQ(SimpleBank::Instance()->Money(), 25);
    EXPECT_EQ(UpgradeManager::Instance()->GetLevel(UpgradeNames::UPGRADE_BONUS_COINS), 0);
    // The shake goes to both sides, so the largest distance from rest is kept. The first sample is
    // taken before another frame runs, and the 25 frames must also outlast the shake, since the
    // button has to be back in place after them.
    float widest = 0.0f;
    for (int frame = 0; frame < 25; ++frame) {
        widest = std::max(widest, std::abs(bonus->GetTransform().GetLocalPosition().x - restingX));
        Frames(1);
    }
    EXPECT_GT(widest, 5.0f) << "it shakes";
    EXPECT_FLOAT_EQ(bonus->GetTransform().GetLocalPosition().x, restingX) << "and comes back to its place";
    EXPECT_EQ(bonus->GetComponent<QNCore::UI::UIAnimator>()->GetCurrentAnim(), UpgradeButton::ANIM_DISABLED);

    // The refused tap left all 25 coins, which still cover the speed's 20. The negative sound's
    // count must stay at 1, because the record is cumulative.
    Tap(RectOf(*OnScreen(SPEED)).Center());
    EXPECT_EQ(Played(negative), 1) << "an upgrade within reach is bought, not refused";
    EXPECT_EQ(UpgradeManager::Instance()->GetLevel(UpgradeNames::UPGRADE_SPEED), 1);
}

TEST_F(MenuScreensTest, TheResultsJoinThePlaceToItsSuffixAndCountTheRewardUp) {
    QNGameplay::TrackManager::SetIndex(500);
    UI::GameScreenManager::PushScreen(UI::ScreenID::LEVEL_COMPLETE);
    // The cast gives null when another screen, or none, is current, and the assertion stops the
    // test there.
    auto* screen =
        dynamic_cast<QNGameplay::LevelCompleteScreen*>(UI::ScreenManager::Instance()->GetCurrentScreen());
    ASSERT_NE(screen, nullptr);
    screen->Config(1);
    const int32_t reward = screen->GetMoneyToGive();
    // A large reward leaves the count room for the distinct steps asked for below.
    ASSERT_GT(reward, 1000);

    // The amount climbs from nothing to the reward and stays there.
    const skid::ui::Text* earned = OnScreen("Panel/MoneyEarned")->GetComponent<skid::ui::Text>();
    // The first text is stored before a frame runs, so the front of the list is the amount the
    // count starts from.
    std::vector<std::string> seen{earned->GetText()};
    for (int frame = 0; frame < 60; ++frame) {
        Frames(1);
        // Only changes are stored, so frames that repeat an amount do not add to the size. More
        // than five entries means at least five changes after the first text.
        if (seen.back() != earned->GetText()) seen.push_back(earned->GetText());
    }
    EXPECT_EQ(seen.front(), "$0");
    EXPECT_GT(seen.size(), 5u) << "counted, not shown at once";
    EXPECT_EQ(seen.back(), QNGameplay::CoinUtils::Format(reward, true));
    // Done after the count has ended and read with no frame in between, so text that reacts to the
    // bank at once would be caught.
    SimpleBank::Instance()->AddMoney(7);
    EXPECT_EQ(earned->GetText(), QNGameplay::CoinUtils::Format(reward, true)) << "the bank is not the reward";

    const skid::ui::Text* number = OnScreen("Panel/Position")->GetComponent<skid::ui::Text>();
    const skid::ui::Text* suffix = OnScreen("Panel/PositionExt")->GetComponent<skid::ui::Text>();
    EXPECT_EQ(number->GetAlignment(), skid::ui::TextAlignment::RIGHT);
    EXPECT_EQ(suffix->GetAlignment(), skid::ui::TextAlignment::LEFT);
    // With the number aligned right and the suffix left, both texts meet at this shared edge
    // however many digits the number has. A pixel of difference is allowed.
    EXPECT_NEAR(RectOf(number->GetGameObject()).Max().x, RectOf(suffix->GetGameObject()).min.x, 1.0f)
        << "the number ends where its suffix begins";
    EXPECT_EQ(OnScreen("Panel/CoinSign"), nullptr) << "the coin sign is part of the amount";
}

TEST_F(MenuScreensTest, TheNewCarTurnsInThePopupAndTheBackKeyClosesItAsItsButtonDoesOnce) {
    // The stored count is set before the unlock is asked for, so that one is due; the rest of the
    // test needs the popup it brings.
    QNCore::Tessam::SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 100);
    // A counter rather than a flag, so that a second call would show.
    int continued = 0;
    CarUnlockManager::Instance()->TryGetNextUnlock([&] { ++continued; });
    // No frame has run since the request, so the popup has to exist as soon as TryGetNextUnlock
    // returns.
    auto* popup = m_engine.GetScene().FindObjectOfType<QNGameplay::PopUpNewCar>();
    ASSERT_NE(popup, nullptr);
    QNGameplay::NewCarUnlockStage* stage = popup->GetStage();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->GetCar(), nullptr);

    skid::Transform* viewObject = popup->GetTransform().Find("Panel/CarView");
    ASSERT_NE(viewObject, nullptr);
    const auto* view = viewObject->GetGameObject().GetComponent<skid::ui::SceneView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetCamera(), nullptr);
    EXPECT_TRUE(view->GetCamera()->GetTransform().IsChildOf(stage->GetTransform())) << "the stage's camera";
    // The z of a viewport point is its depth along the camera's view, positive in front. Whether
    // the car also lies within the picture's edges is not checked.
    EXPECT_GT(view->GetCamera()->WorldToViewportPoint(stage->GetCar()->GetTransform().GetPosition()).z, 0.0f)
        << "the car in front of it";
    EXPECT_NE(skid::Camera::Main(), view->GetCamera()) << "the screen's camera stays the race's";

    // Copied before the frames run. The dot product of two unit vectors is the cosine of the angle
    // between them, so a value below 0.99 means a turn of more than about 8 degrees.
    const glm::vec3 facing = stage->GetCar()->GetTransform().Forward();
    Frames(25);
    EXPECT_LT(glm::dot(facing, stage->GetCar()->GetTransform().Forward()), 0.99f) << "the car turns";

    // Two back keys and the button arrive with no frame between them, while the popup still
    // exists, so it must ignore every close after the first.
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    QNCore::Events::CoreEvents::SendSystemBackPressedEvent();
    popup->OnCloseButtonPressed();
    EXPECT_EQ(continued, 1) << "the results go on once";
    EXPECT_TRUE(CarUnlockManager::Instance()->GetEquippedCosmetic()->clientID == popup->GetClientID())
        << "the new car is driven";
    // Time for the popup to close and be destroyed together with its stage. The popup and stage
    // pointers must not be used from here on, so the scene is searched instead.
    Frames(30);
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::PopUpNewCar>(), nullptr);
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::NewCarUnlockStage>(), nullptr)
        << "the stage goes with it";
}

}  // namespace
}  // namespace QNScenes
