// A fresh install inside the consent regions, in the window: the consent popup over the logo (the
// first race waits behind it), answered by mouse with the tick, OK and the close button, each step
// kept as a screenshot and read back by its pixels.

#include "boot/Bootstrap.h"
#include "core/Tessam.h"
#include "platform/adnetwork/SimulatedAdSdk.h"
#include "platform/ui/Image.h"
#include "scenes/ConsentTemplates.h"
#include "screens/LogoScreenController.h"
#include "services/gdpr/GDPRManager.h"
#include "services/gdpr/PopUpGDPR.h"
#include "support/FakeDevice.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using QNGDPR::PopUpGDPR;
using skid::testing::IsExactly;
using skid::testing::IsWhite;
using skid::testing::ShareOf;
using UI::ScreenID;

// Walks one new player through the whole consent flow in a single test, where each step depends on
// the state left by the one before. The fixture's helpers find parts by path under the live popup,
// click their centres through the window's mouse input, and turn their screen rectangles into
// pixel regions of a kept screenshot. Checks therefore pair what the popup or the save data
// reports with what was really drawn. Because regions come from the live popup, anything needed
// after it closes has to be read beforehand.
std::unique_ptr<skid::Device> DeviceIn(const char* region) {
    auto device = std::make_unique<skid::FakeDevice>();
    device->region = region;
    return device;
}

class ConsentWindow : public skid::testing::GameWindowTest {
protected:
    ConsentWindow() : GameWindowTest({}, DeviceIn("DE")) {}

    // Looked up afresh on each call, so it turns null once the popup has gone; the wait after the
    // close button relies on that.
    PopUpGDPR* Popup() { return m_scene.engine.GetScene().FindObjectOfType<PopUpGDPR>(); }
    // A missing path records a failure but lets the test run on, so callers must handle the null.
    const skid::GameObject* Part(const std::string& path) {
        const skid::Transform* found = Popup() ? Popup()->GetTransform().Find(path) : nullptr;
        EXPECT_NE(found, nullptr) << path;
        return found ? &found->GetGameObject() : nullptr;
    }
    bool Shown(const std::string& path) {
        const skid::GameObject* part = Part(path);
        return part && part->IsActiveInHierarchy();
    }
    // The assertions here leave only this helper, not the test that called it. The two frames let
    // the press take effect before the caller reads any state.
    void ClickOn(const std::string& path) {
        const skid::GameObject* part = Part(path);
        ASSERT_NE(part, nullptr) << path;
        const auto rect = skid::ui::UILayout::ScreenRect(*part);
        ASSERT_TRUE(rect.has_value()) << path;
        ClickAt(rect->Center());
        m_scene.RunFrames(2);
    }
    // A part of the popup in picture coordinates (rows from the top); empty when it is not there.
    std::pair<glm::ivec2, glm::ivec2> PictureRect(const skid::Screenshot& shot, const std::string& path) {
        const skid::GameObject* part = Part(path);
        const auto rect = part ? skid::ui::UILayout::ScreenRect(*part) : std::nullopt;
        if (!rect) return {{0, 0}, {0, 0}};
        // Screen y grows upwards and picture rows grow downwards, so the top edge gives the first
        // row. In a picture 1000 high, a part from y 200 to 300 covers rows 700 to 800.
        const glm::ivec2 min{static_cast<int>(rect->min.x), shot.size.y - static_cast<int>(rect->Max().y)};
        const glm::ivec2 max{static_cast<int>(rect->Max().x), shot.size.y - static_cast<int>(rect->min.y)};
        // Clamped to the picture, so a part that is partly off screen is measured by its visible
        // pixels only.
        return {glm::max(min, glm::ivec2(0)), glm::min(max, shot.size)};
    }
    float Share(const skid::Screenshot& shot, const std::string& path, const glm::vec4& colour) {
        const auto [min, max] = PictureRect(shot, path);
        return ShareOf(shot, min, max, [&](const glm::vec4& p) { return IsExactly(p, colour); });
    }
    float WhiteShare(const skid::Screenshot& shot, const std::string& path) {
        const auto [min, max] = PictureRect(shot, path);
        return ShareOf(shot, min, max, IsWhite);
    }
    // The share of a part's pixels that differ between two pictures.
    float Changed(const skid::Screenshot& a, const skid::Screenshot& b, const std::string& path) {
        // The region is where the part lies now, not when either picture was taken, and it is
        // clamped to the first picture only; both must have the same size.
        const auto [min, max] = PictureRect(a, path);
        int changed = 0, total = 0;
        for (int y = min.y; y < max.y; ++y)
            for (int x = min.x; x < max.x; ++x) {
                ++total;
                changed += IsExactly(a.Pixel(x, y), b.Pixel(x, y)) ? 0 : 1;
            }
        // An empty region counts as unchanged, which avoids dividing by zero and still fails a
        // check that expects a change.
        return total ? static_cast<float>(changed) / static_cast<float>(total) : 0.0f;
    }
    glm::vec4 Colour(const std::string& path) {
        const skid::GameObject* part = Part(path);
        const auto* image = part ? part->GetComponent<skid::ui::Image>() : nullptr;
        return image ? image->GetColor() : glm::vec4(-1.0f);
    }
    int Saved() {
        // The default of -1 tells "never answered" apart from a stored answer; agreeing stores 1.
        // The sub-key ties the answer to the consent design's version.
        return QNCore::Tessam::GetInt(QNGDPR::GDPRManager::AGREED, -1,
                                      QNCore::SaveData::SubKey(QNScenes::ConsentDesign::VERSION));
    }
};

const std::string TICK = std::string("Panel/AcceptGroup/") + PopUpGDPR::TICK_BUTTON;
const std::string OK = std::string("Panel/AcceptGroup/") + PopUpGDPR::OK_BUTTON;
const std::string CLOSE = std::string("Panel/") + PopUpGDPR::CLOSE_BUTTON;
const std::string BODY = "Panel/TextGroup/Body";

TEST_F(ConsentWindow, AFreshInstallIsAskedOverTheLogoAndAnswersByMouse) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    m_scene.RunFrames(60);  // past the popup's intro
    ASSERT_NE(Popup(), nullptr) << "asked at start-up";
    // Has to refer to the live log: a copy taken while it was empty would stay empty throughout
    // the wait below.
    const auto& calls = QNCore::Bootstrap::Instance()->GetSimulatedAdNetwork()->GetCallLog();
    ASSERT_TRUE(RunUntil([&] { return !calls.empty(); }, 60 * 5)) << "the first hand-over, 2 s in";
    EXPECT_EQ(calls.front().name, "SetConsent") << "the ad network hears the consent first";
    EXPECT_EQ(calls.front().argument, "false") << "an unanswered player is not tracked";

    const skid::Screenshot asked = Keep("consent_popup");
    // The colour and region are kept now because the last picture is checked against them when
    // there is no popup left to ask.
    const glm::vec4 panel = Colour("Panel");
    const auto [panelMin, panelMax] = PictureRect(asked, "Panel");
    EXPECT_GT(Share(asked, "Panel", panel), 0.4f) << "the panel covers the middle of the window";
    EXPECT_GT(Share(asked, TICK, Colour(TICK)), 0.2f) << "the tick box";
    // Only pixels exactly equal to the image's own colour count, so a dimmed button scores near
    // zero although it is on screen.
    EXPECT_LT(Share(asked, OK, Colour(OK)), 0.05f) << "OK is drawn dimmed until ticked";
    EXPECT_GT(WhiteShare(asked, BODY), 0.01f) << "the consent text";

    // Clicking the logo's button through the popup does nothing.
    const auto logoStart = ControlRect(QNGameplay::LogoScreenController::START_BUTTON);
    ASSERT_TRUE(logoStart.has_value());
    ClickAt(logoStart->Center());
    m_scene.RunFrames(20);
    EXPECT_NE(Screen(), ScreenID::GAMEPLAY_SCREEN) << "the popup holds the player until answered";

    ClickOn(OK);
    EXPECT_EQ(Saved(), -1) << "OK waits for the tick";
    ClickOn(TICK);
    ASSERT_TRUE(Popup()->IsTicked());
    const skid::Screenshot ticked = Keep("consent_ticked");
    EXPECT_GT(Share(ticked, TICK + "/TickMark", Colour(TICK + "/TickMark")), 0.5f) << "the tick mark";
    EXPECT_GT(Share(ticked, OK, Colour(OK)), 0.5f) << "OK in its own colour once it can be pressed";
    // Both pictures are measured over the same current rectangle, so the difference comes from the
    // drawing and not from the layout.
    EXPECT_GT(WhiteShare(ticked, OK), WhiteShare(asked, OK)) << "its label white";

    ClickOn(OK);
    ASSERT_TRUE(Popup()->IsAgreed());
    EXPECT_EQ(Saved(), 1);
    m_scene.RunFrames(2);
    const skid::Screenshot agreed = Keep("consent_agreed");
    EXPECT_FALSE(Shown("Panel/AcceptGroup"));
    EXPECT_TRUE(Shown("Panel/RevokeGroup"));
    EXPECT_LT(Share(agreed, TICK, Colour(TICK)), 0.05f) << "the tick is gone";
    // Compared with the first picture while the popup is still open, since the body's region can't
    // be found after closing.
    EXPECT_GT(Changed(asked, agreed, BODY), 0.01f) << "the body now explains the revoke";
    EXPECT_GT(WhiteShare(agreed, BODY), 0.01f);

    ClickOn(CLOSE);
    ASSERT_TRUE(RunUntil([&] { return Popup() == nullptr; }, 60)) << "closed by its button";
    const skid::Screenshot closed = Keep("consent_closed");
    EXPECT_LT(ShareOf(closed, panelMin, panelMax, [&](const glm::vec4& p) { return IsExactly(p, panel); }),
              0.05f)
        << "the logo again";
    // Polled over frames, as the permission need not follow at once from the saved answer.
    ASSERT_TRUE(RunUntil(
        [&] { return QNCore::Bootstrap::Instance()->GetGDPRManager()->GetTrackingPermission(); }, 60 * 4))
        << "tracking allowed once agreed";

    // The logo's button was blocked earlier; getting through now shows that closing the popup
    // released the player.
    PassTheLogo();
    ASSERT_TRUE(RunUntil([&] { return Screen() == ScreenID::GAMEPLAY_SCREEN; }, 60 * 3)) << "the first race";
}

}  // namespace
