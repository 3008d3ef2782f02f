// The settings in the game window: the start screen's settings button and music toggle, the popup
// they open, and its sound switch slid off by a click.

#include "boot/Bootstrap.h"
#include "gameplay/UpgradeNames.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "screens/PopUpSettings.h"
#include "services/audio/AudioManager.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "track/TrackManager.h"
#include "ui/screens/GameScreenManager.h"

#include <gtest/gtest.h>

namespace {

using QNUserInterface::PopUpSettings;

class Settings : public skid::testing::GameWindowTest {
protected:
    void ToStartScreen() {
        m_scene.RunFrames(2);
        QNGameplay::TrackManager::IncAndSetIndex(1);
        QNGameplay::GameController::Instance()->ResetRace();
        UI::GameScreenManager::ReplaceScreen(UI::ScreenID::START_SCREEN);
        m_scene.RunFrames(30);
    }
    // Picture coordinates (top left) of an object's rectangle found anywhere by name.
    std::pair<glm::ivec2, glm::ivec2> PictureRect(const std::string& name) {
        // Searches only under "Panel" in the settings popups of the scene. With several popups the
        // last match wins, which is why the test first asserts that exactly one is open.
        skid::GameObject* object = nullptr;
        for (auto* popup : m_session.GetScene().FindObjectsOfType<PopUpSettings>())
            if (skid::Transform* found = popup->GetTransform().Find("Panel/" + name))
                object = &found->GetGameObject();
        // An ASSERT can't be used in a function that returns a value, so a missing object is
        // recorded here and an empty rectangle returned.
        EXPECT_NE(object, nullptr) << name;
        if (!object) return {};
        const auto rect = skid::ui::UILayout::ScreenRect(*object);
        // Layout y grows upwards and picture rows grow downwards, so the top row comes from the
        // rectangle's maximum y. In a window 960 high, y from 100 to 140 becomes rows 820 to 860.
        const int height = m_scene.window->GetDrawableSize().y;
        return {{static_cast<int>(rect->min.x), height - static_cast<int>(rect->Max().y)},
                {static_cast<int>(rect->Max().x), height - static_cast<int>(rect->min.y)}};
    }
};

// Green must be bright and clearly above red, so white and grey pixels, where the two are equal,
// don't count. Blue is not looked at.
bool IsKnobGreen(const glm::vec4& p) {
    return p.g > 0.5f && p.g > p.r + 0.2f;
}

TEST_F(Settings, TheStartScreenOpensThePopupAndItsSoundSwitchSlidesOff) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    ToStartScreen();
    Keep("settings_start_screen");
    Click("SettingsButton");
    m_scene.RunFrames(30);
    ASSERT_EQ(PopUpSettings::NumPopupsActive(), 1);
    const skid::Screenshot open = Keep("settings_popup");
    const auto [min, max] = PictureRect(PopUpSettings::SOUND_TOGGLE);
    // Only the half to the right of this column is sampled, before and after the click, so the
    // knob's move shows as a drop in its green share.
    const int mid = (min.x + max.x) / 2;
    EXPECT_GT(skid::testing::ShareOf(open, {mid, min.y}, max, IsKnobGreen), 0.4f)
        << "the knob rests right: on";

    const glm::ivec2 size = m_scene.window->GetDrawableSize();
    // ClickAt counts y from the bottom, so the picture row is turned back: rows 820 and 860 in a
    // window 960 high give 960 - 840 = 120.
    ClickAt({static_cast<float>(mid), static_cast<float>(size.y - (min.y + max.y) / 2)});
    m_scene.RunFrames(20);
    const skid::Screenshot off = Keep("settings_popup_sound_off");
    // The setting and the picture are checked separately: either could change without the other.
    EXPECT_FALSE(QNCore::Bootstrap::Instance()->GetAudioManager()->GetSFXEnabled());
    EXPECT_LT(skid::testing::ShareOf(off, {mid, min.y}, max, IsKnobGreen), 0.05f)
        << "the knob has left the right";
}

}  // namespace
