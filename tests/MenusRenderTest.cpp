// The menus in the game window: the start screen with its upgrades, the swap button and the car, a
// tap on an upgrade the player cannot afford, the results of a win while the reward counts up, and
// the new-car popup with its car, closed by the back key.

#include "core/Tessam.h"
#include "gameplay/UpgradeNames.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "progression/CarUnlockManager.h"
#include "progression/SimpleBank.h"
#include "progression/UpgradeManager.h"
#include "race/GameController.h"
#include "screens/LevelCompleteScreen.h"
#include "screens/PopUpNewCar.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"
#include "ui/screens/ScreenManager.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

namespace {

using QNGameplay::CarUnlockManager;
using UI::ScreenID;

class Menus : public skid::testing::GameWindowTest {
protected:
    // The start screen as a returning player with `coins` and levels of top speed bought meets it.
    void ToStartScreen(int64_t coins, int speedLevels = 0) {
        m_scene.RunFrames(2);
        for (int level = 0; level < speedLevels; ++level)
            QNGameplay::UpgradeManager::Instance()->Upgrade(QNGameplay::UpgradeNames::UPGRADE_SPEED, false);
        QNGameplay::TrackManager::IncAndSetIndex(1);
        QNGameplay::GameController::Instance()->ResetRace();
        QNGameplay::SimpleBank::Instance()->OverrideMoney(coins);
        UI::GameScreenManager::ReplaceScreen(ScreenID::START_SCREEN);
        m_scene.RunFrames(30);
    }
    // Picture coordinates (top left) of a control's rectangle.
    std::pair<glm::ivec2, glm::ivec2> PictureRect(const std::string& control) const {
        const auto rect = ControlRect(control);
        EXPECT_TRUE(rect.has_value()) << control;
        if (!rect) return {};
        const int height = m_scene.window->GetDrawableSize().y;
        return {{static_cast<int>(rect->min.x), height - static_cast<int>(rect->Max().y)},
                {static_cast<int>(rect->Max().x), height - static_cast<int>(rect->min.y)}};
    }
};

// Anything but the dark backdrop: the lit world, a car, a panel.
bool IsNotBackdrop(const glm::vec4& p) {
    return std::max({p.r, p.g, p.b}) > 0.3f;
}

TEST_F(Menus, TheStartScreenShowsTheUpgradesTheSwapButtonAndTheCarThenShakesARefusedUpgrade) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    auto* cars = CarUnlockManager::Instance();
    cars->UnlockCarWithClientID(cars->GetAllCosmeticsInGame(false).at(1)->clientID);
    ToStartScreen(25, 1);
    ASSERT_EQ(Screen(), ScreenID::START_SCREEN);
    const skid::Screenshot shot = Keep("menus_start_screen");
    // The car at the start line shows lit through the window between the bands.
    const glm::ivec2 size = m_scene.window->GetDrawableSize();
    EXPECT_GT(skid::testing::ShareOf(shot, {size.x / 3, size.y * 2 / 5}, {size.x * 2 / 3, size.y / 2},
                                     IsNotBackdrop),
              0.6f);

    // Every upgrade's value and price fit on one line of their box.
    const skid::ui::Canvas* canvas = UI::ScreenManager::Instance()->GetCanvas();
    ImFont* font = m_scene.renderer->GetPainter().GetFonts().GetFont();
    ASSERT_NE(font, nullptr);
    for (const char* upgrade :
         {"UpgradeButtonSpeed", "UpgradeButtonOfflineEarnings", "UpgradeButtonBonusCoins"})
        for (const char* part : {"Value", "Cost"}) {
            const std::string path = std::string(upgrade) + "/" + part;
            const auto rect = ControlRect(path);
            ASSERT_TRUE(rect.has_value()) << path;
            const auto* text = UI::ScreenManager::Instance()
                                   ->GetCurrentScreen()
                                   ->GetTransform()
                                   .Find(path)
                                   ->GetGameObject()
                                   .GetComponent<skid::ui::Text>();
            const float pixels = static_cast<float>(text->GetFontSize()) * canvas->GetScaleFactor();
            const std::string& shown = text->GetText();
            // Laid out as the painter lays it out: one line when the wrap comes at the end.
            const char* end = shown.c_str() + shown.size();
            EXPECT_EQ(font->CalcWordWrapPositionA(pixels / font->FontSize, shown.c_str(), end, rect->size.x),
                      end)
                << path << " \"" << shown << "\" wraps";
        }

    // The crate bonus costs more than the player has: a tap shakes it.
    const auto bonus = ControlRect("UpgradeButtonBonusCoins");
    ASSERT_TRUE(bonus.has_value());
    const float restingX = bonus->Center().x;
    Mouse(SDL_MOUSEBUTTONDOWN, bonus->Center());
    Mouse(SDL_MOUSEBUTTONUP, bonus->Center());
    m_scene.RunFrames(2);
    const float shakenX = ControlRect("UpgradeButtonBonusCoins")->Center().x;
    EXPECT_NE(shakenX, restingX) << "the button moves in its shake";
    Keep("menus_refused_upgrade_shake");
    m_scene.RunFrames(40);
    EXPECT_FLOAT_EQ(ControlRect("UpgradeButtonBonusCoins")->Center().x, restingX) << "and comes back";
}

TEST_F(Menus, AWinsResultsCountTheRewardUpThenTheNewCarTurnsInItsPopupUntilTheBackKey) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    m_scene.RunFrames(2);
    auto* results = dynamic_cast<QNGameplay::LevelCompleteScreen*>(
        UI::GameScreenManager::ReplaceScreen(ScreenID::LEVEL_COMPLETE));
    ASSERT_NE(results, nullptr);
    results->Config(1);
    m_scene.RunFrames(20);
    Keep("menus_results_win_counting");
    m_scene.RunFrames(60);
    Keep("menus_results_win_counted");

    // The next gift is due.
    QNCore::Tessam::SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, 100);
    const std::string equipped = CarUnlockManager::Instance()->GetEquippedCosmetic()->clientID;
    Click(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON);
    m_scene.RunFrames(30);
    auto* popup = m_scene.engine.GetScene().FindObjectOfType<QNGameplay::PopUpNewCar>();
    ASSERT_NE(popup, nullptr);
    const skid::Screenshot shot = Keep("menus_new_car_popup");
    const auto view = popup->GetGameObject().GetTransform().Find("Panel/CarView");
    ASSERT_NE(view, nullptr);
    const auto rect = skid::ui::UILayout::ScreenRect(view->GetGameObject());
    ASSERT_TRUE(rect.has_value());
    const int height = m_scene.window->GetDrawableSize().y;
    const glm::ivec2 min{static_cast<int>(rect->min.x), height - static_cast<int>(rect->Max().y)};
    const glm::ivec2 max{static_cast<int>(rect->Max().x), height - static_cast<int>(rect->min.y)};
    EXPECT_GT(skid::testing::ShareOf(shot, min, max, IsNotBackdrop), 0.1f) << "the car shows in the popup";

    Key(SDLK_ESCAPE);
    m_scene.RunFrames(30);
    EXPECT_EQ(m_scene.engine.GetScene().FindObjectOfType<QNGameplay::PopUpNewCar>(), nullptr);
    EXPECT_EQ(Screen(), ScreenID::START_SCREEN) << "the results' way back ran";
    EXPECT_NE(CarUnlockManager::Instance()->GetEquippedCosmetic()->clientID, equipped)
        << "the new car is driven";
}

}  // namespace
