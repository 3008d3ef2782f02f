// The first-race tutorial in the window: a fresh install played by the autopilot, pictured at its
// first freeze.

#include "autopilot/Autopilot.h"
#include "cars/Car.h"
#include "gameplay/GameplayEvents.h"
#include "platform/render/Camera.h"
#include "platform/ui/RectTransform.h"
#include "race/GameController.h"
#include "screens/GameScreen.h"
#include "support/GameWindowFixture.h"
#include "support/PixelChecks.h"
#include "tutorial/FTUEBoostArrow.h"
#include "tutorial/FTUEManager.h"
#include "ui/screens/ScreenManager.h"

#include <gtest/gtest.h>

namespace {

using QNGameplay::FTUEManager;
using QNGameplay::GameplayEvents;
using skid::testing::IsShadeOf;
using skid::testing::ShareOf;

using TutorialWindow = skid::testing::GameWindowTest;

TEST_F(TutorialWindow, AFreshInstallFreezesAtTheFirstCornerWithTheGuideArrowAndThePromptThenFinishes) {
    if (!m_scene.Ready()) GTEST_SKIP() << "no window here";
    ASSERT_TRUE(m_booted);
    int finishes = 0;
    skid::Connection onRaceOver = GameplayEvents::RaceOver.Subscribe([&](int) { ++finishes; });
    QNGameplay::Autopilot& autopilot = m_session.StartAutopilot();
    const auto frozen = [] {
        const FTUEManager* tutorial = FTUEManager::Find();
        return tutorial && tutorial->IsWaitingForFlick();
    };
    for (int frame = 0; frame < 60 * 15 && !frozen(); ++frame) m_scene.RunFrames(1);
    ASSERT_TRUE(frozen()) << "the autopilot closed the panel and the race froze at its first target";
    autopilot.SetPlaying(false);  // held still for the picture, before the drag
    // The lights' panel fades out in real time after the lights go out, which is when it freezes.
    m_scene.RunFrames(30);

    const FTUEManager& tutorial = *FTUEManager::Find();
    const QNGameplay::FTUEBoostArrow& guide = *tutorial.GetGuideArrow();
    ASSERT_TRUE(guide.IsShown());
    const skid::Screenshot shot = Keep("tutorial_first_freeze");

    // The guide arrow, in its unmatched colour, on the road ahead of the car towards the target.
    const skid::Camera* camera = skid::Camera::Main();
    ASSERT_NE(camera, nullptr);
    const glm::vec3 onShaft = guide.GetTransform().GetPosition() + guide.GetTransform().Forward() * 6.0f;
    const glm::ivec2 shaft = m_scene.PicturePoint(glm::vec2(camera->WorldToScreenPoint(onShaft)));
    EXPECT_GT(ShareOf(shot, shaft - glm::ivec2(4), shaft + glm::ivec2(4),
                      [&](const glm::vec4& p) { return IsShadeOf(p, guide.GetColours().unmatched); }),
              0.5f)
        << "guide arrow at " << shaft.x << "," << shaft.y;

    // The prompt to match it, its text drawn in its colour over its panel.
    const skid::Transform* prompt =
        UI::ScreenManager::Instance()->GetCurrentScreen()->GetTransform().Find("FTUEPrompts/MatchArrow/Text");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->GetGameObject().IsActiveInHierarchy());
    const auto rect = skid::ui::UILayout::ScreenRect(prompt->GetGameObject());
    ASSERT_TRUE(rect.has_value());
    const glm::ivec2 a = m_scene.PicturePoint({rect->min.x, rect->Max().y});
    const glm::ivec2 b = m_scene.PicturePoint({rect->Max().x, rect->min.y});
    EXPECT_GT(ShareOf(shot, a, b,
                      [](const glm::vec4& p) {
                          return IsShadeOf(p, {1.0f, 0.45f, 0.40f, 1.0f});
                      }),
              0.03f);
    EXPECT_FALSE(QNGameplay::GameScreen::GetGameScreen()->IsDragHintShown()) << "the tutorial speaks instead";

    autopilot.SetPlaying(true);
    for (int frame = 0; frame < 60 * 90 && finishes == 0; ++frame) m_scene.RunFrames(1);
    EXPECT_EQ(finishes, 1) << "the tutorial race runs to its finish";
    EXPECT_FALSE(guide.IsShown());
}

}  // namespace
