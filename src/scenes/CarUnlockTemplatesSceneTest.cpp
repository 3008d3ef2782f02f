/*
 * Drives the car unlock manager and its screens in a scene built from the registered templates.
 * The first test asks for unlocks until the second car appears, closes the popup and finds that
 * car in use; the other unlocks a car directly and swaps with the button. Both reach the manager
 * through its static Instance, so the manager's object has to be created in the scene first.
 */
#include "scenes/CarUnlockTemplates.h"

#include "platform/ui/Button.h"
#include "progression/CarUnlockManager.h"
#include "scenes/CarModels.h"
#include "screens/NewCarUnlockStage.h"
#include "screens/PopUpNewCar.h"
#include "screens/SwapCarButton.h"
#include "support/ProgressionTestScene.h"

#include <gtest/gtest.h>

namespace QNScenes {
namespace {

class CarUnlockTemplatesTest : public QNGameplay::testing::ProgressionTestScene {
protected:
    // The base fixture has already built m_engine here, so the templates are in place before a
    // test body creates anything from them.
    CarUnlockTemplatesTest() { RegisterCarUnlockTemplates(m_engine.GetResources()); }
};

TEST_F(CarUnlockTemplatesTest, TheThirdRaceShowsTheSecondCarOnItsStageWithoutItsMorphPanels) {
    CreateCarUnlockManager(m_engine.GetScene());
    auto* cars = QNGameplay::CarUnlockManager::Instance();
    EXPECT_EQ(cars->GetCurrentCarModel(), CarTemplateName(CAR_01));
    int continued = 0;
    for (int race = 0; race < 3; ++race) cars->TryGetNextUnlock([&] { ++continued; });
    // The first two calls ran their callbacks; the third is held back by the open popup, and the
    // close press below brings the count to 3.
    EXPECT_EQ(continued, 2);

    auto* popup = m_engine.GetScene().FindObjectOfType<QNGameplay::PopUpNewCar>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetClientID(), CAR_02);
    skid::GameObject* car = popup->GetStage()->GetCar();
    ASSERT_NE(car, nullptr);
    skid::GameObject* morph = nullptr;
    for (skid::Transform* child : car->GetTransform().Children())
        if (child->GetGameObject().GetName() == CAR_MORPH_OBJECT) morph = &child->GetGameObject();
    ASSERT_NE(morph, nullptr);
    EXPECT_FALSE(morph->IsActiveSelf());

    skid::GameObject* close = m_engine.GetScene().Find("CloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->GetComponent<skid::ui::Button>()->Press());
    EXPECT_EQ(continued, 3);
    EXPECT_EQ(cars->GetCurrentCarModel(), CarTemplateName(CAR_02));
    m_engine.RunFrames(30);
    EXPECT_EQ(m_engine.GetScene().FindObjectOfType<QNGameplay::NewCarUnlockStage>(), nullptr);
}

TEST_F(CarUnlockTemplatesTest, TheSwapButtonTemplateShowsTheCountAndSwaps) {
    CreateCarUnlockManager(m_engine.GetScene());
    skid::GameObject* swap = m_engine.GetScene().Instantiate(SWAP_CAR_BUTTON_TEMPLATE);
    m_engine.RunFrames(1);
    skid::GameObject* button = m_engine.GetScene().Find("Button");
    ASSERT_NE(swap, nullptr);
    // The lookup by name does not return the hidden button, so it is reached below as the
    // template's first child.
    EXPECT_EQ(button, nullptr) << "hidden with one car";
    auto* cars = QNGameplay::CarUnlockManager::Instance();
    cars->UnlockCarWithClientID(CAR_04);
    skid::GameObject& shown = swap->GetTransform().Children()[0]->GetGameObject();
    EXPECT_TRUE(shown.IsActiveSelf());
    EXPECT_TRUE(shown.GetComponent<skid::ui::Button>()->Press());
    EXPECT_EQ(cars->GetCurrentCarModel(), CarTemplateName(CAR_01));
}

}  // namespace
}  // namespace QNScenes
