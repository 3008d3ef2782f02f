// The simulated ad network's full-screen ad in the window: an interstitial over the results, its
// close button held back for its first seconds and then closing the ad under the mouse.

#include "boot/Bootstrap.h"
#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/spline/Spline.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "scenes/BootScene.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "track/TrackManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using QNGameplay::Car;
using QNGameplay::GameplayEvents;
using UI::ScreenID;

// Plays the first race to the results screen, opens an interstitial straight on the simulated
// network, and judges it by screenshot pixels and mouse clicks. Race events set m_racing and
// m_finishes, and ToTheResults waits on both before it reports success. The test then compares one
// picture with the ad's shade and panel colours, clicks the close button once too early and once
// when it is usable, and checks that the results are still the current screen.
class AdsInTheWindow : public skid::testing::GameWindowTest {
protected:
    AdsInTheWindow() {
        // Subscribed before the test body runs, so a race start raised while the logo is being
        // passed is not missed.
        m_onRaceStarted = GameplayEvents::RaceStarted.Subscribe([this] { m_racing = true; });
        m_onRaceOver = GameplayEvents::RaceOver.Subscribe([this](int) { ++m_finishes; });
    }
    ScreenID Screen() const {
        // With no current screen the answer is NONE, so a wait for a certain screen simply goes
        // on.
        const UI::Screen* screen = UI::ScreenManager::Instance()->GetCurrentScreen();
        return screen ? screen->GetScreenID() : ScreenID::NONE;
    }
    // The first race, put a little before the finish and flicked over the line by mouse.
    bool ToTheResults() {
        PassTheLogo();
        if (!RunUntil([&] { return m_racing && CanFlick(); }, 60 * 8)) return false;
        Car& car = *QNGameplay::GameController::Instance()->GetCar();
        FlickAlongTheTrack(car);
        const skid::Spline& spline = *QNGameplay::GameController::Instance()->GetTrackSpline();
        // finishTF is a fraction of the spline, so the 20 units of distance are divided by its
        // length: on a spline 1000 long with the finish at 0.95, the car is put at 0.93.
        const float tf =
            QNGameplay::TrackManager::Instance()->GetCurrent()->finishTF - 20.0f / spline.GetLength();
        car.GetTransform().SetPositionAndRotation(spline.GetPoint(tf), spline.GetOrientation(tf));
        // Flicking stops as soon as the finish is counted; the results screen is then awaited
        // without further mouse input.
        return FlickUntil([&] { return m_finishes > 0; }, 60 * 20) &&
               RunUntil([&] { return Screen() == ScreenID::LEVEL_COMPLETE; }, 60 * 3);
    }
    // Depth first, the root itself included: the first match in child order wins, and null means
    // no object of that name.
    skid::GameObject* Under(skid::GameObject& root, const char* name) const {
        if (root.GetName() == name) return &root;
        for (skid::Transform* child : root.GetTransform().Children())
            if (skid::GameObject* found = Under(child->GetGameObject(), name)) return found;
        return nullptr;
    }
    // The picture rectangle of an object (top-left origin, as the screenshot reads).
    std::pair<glm::ivec2, glm::ivec2> PictureRect(const skid::GameObject& object) const {
        // The object must have a screen rectangle. Its y grows upwards, so the top edge is
        // Max().y: a rectangle from (100, 200) to (300, 260) gives (100, 260) as the picture's
        // top-left corner and (300, 200) as its bottom-right.
        const auto rect = skid::ui::UILayout::ScreenRect(object);
        return {m_scene.PicturePoint({rect->min.x, rect->Max().y}),
                m_scene.PicturePoint({rect->Max().x, rect->min.y})};
    }

    bool m_racing = false;
    int m_finishes = 0;
    skid::Connection m_onRaceStarted;
    skid::Connection m_onRaceOver;
};

TEST_F(AdsInTheWindow, AnInterstitialCoversTheResultsAndClosesWithTheMouse) {
    // Checked before m_booted, so a machine without a window skips the test and does not fail it.
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    skid::SimulatedAdSdk* network = QNCore::Bootstrap::Instance()->GetSimulatedAdNetwork();
    ASSERT_NE(network, nullptr) << "start-up made the simulated network";
    ASSERT_TRUE(ToTheResults());
    // The first boot holds the game's own requests for 180 s: the network is asked directly.
    ASSERT_TRUE(RunUntil([&] { return network->IsInterstitialReady(); }, 60 * 30)) << "a load fills";
    network->ShowInterstitial("before_results");
    // Gives the ad some frames to be drawn before the scene is searched and the picture taken.
    m_scene.RunFrames(10);
    skid::GameObject* ad = skid::SimulatedAdSdk::FindAdScreen(m_scene.engine.GetScene());
    ASSERT_NE(ad, nullptr);
    const skid::Screenshot shot = Keep("interstitial_over_results");

    const glm::vec4 shade = QNScenes::AdScreenStyle().shadeColour;
    const glm::vec4 panel = QNScenes::AdScreenStyle().panelColour;
    const glm::ivec2 size = shot.size;
    // The shade hides the whole results screen above and below the ad's panel.
    EXPECT_GT(skid::testing::ShareOf(shot, {0, 0}, {size.x, size.y / 10},
                                     [&](const glm::vec4& p) { return skid::testing::IsExactly(p, shade); }),
              0.95f);
    // Over half of the panel's rectangle must be plain panel colour; the rest is left for what
    // lies on it.
    skid::GameObject* panelObject = Under(*ad, "AdPanel");
    ASSERT_NE(panelObject, nullptr);
    const auto [panelMin, panelMax] = PictureRect(*panelObject);
    EXPECT_GT(skid::testing::ShareOf(shot, panelMin, panelMax,
                                     [&](const glm::vec4& p) { return skid::testing::IsExactly(p, panel); }),
              0.5f);
    skid::GameObject* close = Under(*ad, skid::SimulatedAdSdk::CLOSE_BUTTON);
    ASSERT_NE(close, nullptr);
    const auto [closeMin, closeMax] = PictureRect(*close);
    EXPECT_LT(skid::testing::ShareOf(shot, closeMin, closeMax,
                                     [&](const glm::vec4& p) { return skid::testing::IsExactly(p, panel); }),
              0.5f)
        << "the close button stands out on the panel";

    // Held back for its first 2 s: a click then does nothing.
    const glm::vec2 closeCentre = skid::ui::UILayout::ScreenRect(*close)->Center();
    ClickAt(closeCentre);
    m_scene.RunFrames(2);
    EXPECT_TRUE(network->IsAdOnScreen());
    ASSERT_TRUE(RunUntil([&] { return network->IsCloseUsable(); }, 60 * 3));
    m_scene.RunFrames(1);
    Keep("interstitial_close_usable");
    ClickAt(closeCentre);
    m_scene.RunFrames(2);
    EXPECT_FALSE(network->IsAdOnScreen());
    EXPECT_EQ(skid::SimulatedAdSdk::FindAdScreen(m_scene.engine.GetScene()), nullptr);
    EXPECT_EQ(Screen(), ScreenID::LEVEL_COMPLETE) << "the results are still there under it";
    // The same top strip as before: over 95 % shade with the ad up, under 5 % once it is gone.
    const skid::Screenshot after = Keep("results_after_interstitial");
    EXPECT_LT(skid::testing::ShareOf(after, {0, 0}, {after.size.x, after.size.y / 10},
                                     [&](const glm::vec4& p) { return skid::testing::IsExactly(p, shade); }),
              0.05f);
}

}  // namespace
