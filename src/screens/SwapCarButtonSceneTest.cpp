/*
 * Runs the swap button against a real car manager and checks visibility, label and driven car
 * before and after a gift.
 */
#include "screens/SwapCarButton.h"

#include "support/CarUnlockTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNGameplay {
namespace {

class SwapCarButtonTest : public testing::CarUnlockTestScene {
protected:
    SwapCarButton* Button() {
        skid::GameObject* root = m_engine.GetScene().CreateGameObject("Swap");
        m_button = m_engine.GetScene().CreateGameObject("Button", &root->GetTransform());
        m_number = m_button->AddComponent<skid::ui::Text>();
        auto* swap = root->AddComponent<SwapCarButton>();
        // No animator is given, so presses here also cover the path without one.
        swap->Configure(m_button, m_number, nullptr);
        // One frame lets OnStart run, which subscribes and fills the label.
        m_engine.RunFrames(1);
        return swap;
    }
    skid::GameObject* m_button = nullptr;
    skid::ui::Text* m_number = nullptr;
};

TEST_F(SwapCarButtonTest, HiddenWithOneCarThenAlternatesBetweenTwo) {
    CarUnlockManager* cars = Manager();
    SwapCarButton* swap = Button();
    EXPECT_FALSE(m_button->IsActiveSelf());
    EXPECT_EQ(m_number->GetText(), "1/4");

    m_saveData->SetInt(CarUnlockManager::GAMES_BETWEEN_UNLOCKS_KEY, {}, 2);
    cars->TryGetNextUnlock({});
    Popup()->OnCloseButtonPressed();
    EXPECT_TRUE(m_button->IsActiveSelf()) << "a gift shows it";
    EXPECT_EQ(m_number->GetText(), "2/4");

    std::vector<std::string> driven;
    // Three presses over two owned cars return to the first result, which shows that the cycle
    // wraps. The last car driven, "a", must also be the one in the save data.
    for (int press = 0; press < 3; ++press) {
        swap->OnPressed();
        driven.push_back(cars->GetEquippedCosmetic()->clientID);
    }
    EXPECT_EQ(driven, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(m_saveData->GetString(UnlockManager::CURRENT_COSMETIC_KEY, {}, ""), "a");
}

}  // namespace
}  // namespace QNGameplay
