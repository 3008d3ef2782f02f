// The rating prompt in the window, played with the mouse: after the third won race the start
// screen shows the stars; five stars and "Rate" hand the store page to the device, and leaving the
// window for the browser and coming back closes the popup.

#include "core/Tessam.h"
#include "gameplay/GameplayEvents.h"
#include "platform/ui/Animator.h"
#include "platform/ui/RectTransform.h"
#include "screens/LevelCompleteScreen.h"
#include "services/rating/RatePopUp.h"
#include "support/FakeDevice.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using QNRating::RatePopUp;
using UI::ScreenID;

constexpr const char* STORE_LINK = "https://skidline.example/store/com.skidline.game";
// The star colours of the popup's design, as the picture shows them.
constexpr glm::vec4 STAR_EMPTY{0.35f, 0.38f, 0.48f, 1.0f};
constexpr glm::vec4 STAR_FILLED{1.0f, 0.80f, 0.15f, 1.0f};

skid::WindowOptions PausingOnFocusLoss() {
    skid::WindowOptions options;
    options.pauseOnFocusLoss = true;  // as the game's own window
    return options;
}

class RatingWindow : public skid::testing::GameWindowTest {
protected:
    RatingWindow() : GameWindowTest(PausingOnFocusLoss(), std::make_unique<skid::FakeDevice>()) {}

    skid::FakeDevice& Device() { return static_cast<skid::FakeDevice&>(*m_device); }

    RatePopUp* Popup() { return m_scene.engine.GetScene().FindObjectOfType<RatePopUp>(); }
    skid::GameObject* PopupControl(const char* name) {
        RatePopUp* popup = Popup();
        skid::Transform* found = popup ? popup->GetTransform().Find(std::string("Panel/") + name) : nullptr;
        if (!found && popup) found = popup->GetTransform().Find(name);
        return found ? &found->GetGameObject() : nullptr;
    }
    void ClickPopup(const char* name) {
        skid::GameObject* control = PopupControl(name);
        ASSERT_NE(control, nullptr) << name;
        const auto rect = skid::ui::UILayout::ScreenRect(*control);
        ASSERT_TRUE(rect.has_value()) << name;
        ClickAt(rect->Center());
    }
    int FilledStars() {
        int filled = 0;
        for (const char* star : RatePopUp::STAR_BUTTONS) {
            skid::GameObject* object = PopupControl(star);
            const auto* animator = object ? object->GetComponent<skid::ui::Animator>() : nullptr;
            if (animator && animator->GetCurrentStateName() == RatePopUp::STAR_FILLED_IN) ++filled;
        }
        return filled;
    }
    // The share of the stars' row in the picture that shows `colour`.
    float StarRowShare(const skid::Screenshot& shot, const glm::vec4& colour) {
        const auto first = skid::ui::UILayout::ScreenRect(*PopupControl(RatePopUp::STAR_BUTTONS.front()));
        const auto last = skid::ui::UILayout::ScreenRect(*PopupControl(RatePopUp::STAR_BUTTONS.back()));
        const glm::ivec2 from = m_scene.PicturePoint({first->min.x, last->Max().y});
        const glm::ivec2 to = m_scene.PicturePoint({last->Max().x, first->min.y});
        return skid::testing::ShareOf(
            shot, from, to, [&](const glm::vec4& p) { return skid::testing::IsShadeOf(p, colour); });
    }
    void Focus(Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(m_scene.window->GetSdlWindow());
        event.window.event = what;
        SDL_PushEvent(&event);
        m_scene.RunFrames(1);
    }
};

TEST_F(RatingWindow, AfterTheThirdWonRaceFiveStarsAndRateGoToTheStoreAndComingBackCloses) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    // Two races already won on this install; the third is played here.
    QNCore::Tessam::RecordNewPlay();
    QNCore::Tessam::RecordNewPlay();
    int finishes = 0;
    skid::Connection onRaceOver = QNGameplay::GameplayEvents::RaceOver.Subscribe([&](int) { ++finishes; });
    PassTheLogo();
    ASSERT_TRUE(FlickUntil([&] { return finishes > 0; }));
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 3));
    EXPECT_EQ(Popup(), nullptr) << "the results come first";
    Click(QNGameplay::LevelCompleteScreen::COLLECT_BUTTON);
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::START_SCREEN; }, 30));
    ASSERT_TRUE(RunUntil([&] { return Popup() != nullptr; }, 30)) << "the start screen asks";
    m_scene.RunFrames(30);  // the intro

    const skid::Screenshot asked = Keep("rating_stars");
    EXPECT_GT(StarRowShare(asked, STAR_EMPTY), 0.05f) << "five empty stars";
    EXPECT_LT(StarRowShare(asked, STAR_FILLED), 0.01f);
    EXPECT_FALSE(PopupControl(RatePopUp::ACTION_BUTTON)->IsActiveInHierarchy());

    ClickPopup(RatePopUp::STAR_BUTTONS.back());
    m_scene.RunFrames(40);  // the fifth star fills 0.4 s after the press
    EXPECT_EQ(FilledStars(), 5);
    ASSERT_TRUE(PopupControl(RatePopUp::ACTION_BUTTON)->IsActiveInHierarchy());
    const skid::Screenshot rated = Keep("rating_five_stars");
    EXPECT_GT(StarRowShare(rated, STAR_FILLED), 0.05f) << "the stars are filled in";

    ClickPopup(RatePopUp::ACTION_BUTTON);
    EXPECT_EQ(Device().openedLinks, std::vector<std::string>{STORE_LINK});
    EXPECT_TRUE(PopupControl(RatePopUp::LOCK_INPUT_LAYER)->IsActiveInHierarchy());
    Keep("rating_store_opening");

    // The browser takes the focus, and the player comes back.
    Focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(m_scene.window->IsPaused());
    Focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(RunUntil([&] { return Popup() == nullptr; }, 30)) << "back from the store, the popup is done";
    EXPECT_EQ(Screen(), ScreenID::START_SCREEN);
    Keep("rating_back_from_the_store");
}

}  // namespace
