/*
 * Runs the UI animator against a real engine scene, ticking fixed frames and reading the panel's
 * position, the active state's name and the number of finish calls. The fixture gives the engine
 * animator three states but lists none with the UI animator, so each test lists what it needs
 * first. Between them the tests cover refused starts, relative and overridden positions, resuming
 * after the panel was inactive, and adopting a default state.
 */
#include "ui/animation/UIAnimator.h"

#include "platform/engine/Engine.h"
#include "platform/ui/Animator.h"

#include <gtest/gtest.h>

#include <string>

namespace QNCore::UI {
namespace {

using skid::ui::AnimatedProperty;
using skid::ui::AnimatorState;

// Four of these frames play a one-second clip to its end, and quarters add up exactly in floating
// point.
constexpr double FRAME = 0.25;  // seconds

// A panel with an engine animator and its UI animator: "Rise" moves y by 0..10 over a second and
// "Fly" sets x from 100 to 200 over a second.
class UIAnimatorTest : public ::testing::Test {
protected:
    UIAnimatorTest() {
        m_panel = m_engine.GetScene().CreateGameObject("Panel");
        // The start differs from the clips' own values, so a relative move, an absolute one and an
        // untouched axis can be told apart.
        m_panel->GetTransform().SetLocalPosition({30.0f, 40.0f, 0.0f});
        m_animator = m_panel->AddComponent<skid::ui::Animator>();
        m_animator->AddState({.name = "Rise",
                              .length = 1.0f,
                              .tracks = {{"", AnimatedProperty::POSITION_Y,
                                          skid::AnimationCurve::Linear({{0.0f, 0.0f}, {1.0f, 10.0f}})}}});
        m_animator->AddState({.name = "Fly",
                              .length = 1.0f,
                              .tracks = {{"", AnimatedProperty::POSITION_X,
                                          skid::AnimationCurve::Linear({{0.0f, 100.0f}, {1.0f, 200.0f}})}}});
        m_animator->AddState({.name = "Unlisted", .length = 1.0f});
        m_ui = m_panel->AddComponent<UIAnimator>();
    }
    glm::vec3 Position() const { return m_panel->GetTransform().GetLocalPosition(); }

    skid::Engine m_engine;
    skid::GameObject* m_panel;
    skid::ui::Animator* m_animator;
    UIAnimator* m_ui;
    int m_finished = 0;
};

TEST_F(UIAnimatorTest, APlayedStateReportsItsEndOnceAndAStateThatCannotStartNever) {
    m_ui->AddState("Fly");
    m_ui->AddState("Ghost");  // listed, but the engine animator has no such state
    auto count = [this] { ++m_finished; };
    // The three refusals come from different checks: "Unlisted" is missing from the UI animator's
    // list, "Ghost" is refused by the engine animator's Play, and "Fly" meets a switched-off
    // animator.
    EXPECT_FALSE(m_ui->PlayAnimation("Unlisted", count));
    EXPECT_FALSE(m_ui->PlayAnimation("Ghost", count));
    m_animator->SetEnabled(false);
    EXPECT_FALSE(m_ui->PlayAnimation("Fly", count));
    m_animator->SetEnabled(true);

    ASSERT_TRUE(m_ui->PlayAnimation("Fly", count));
    EXPECT_EQ(m_ui->GetCurrentAnim(), "Fly");
    EXPECT_FALSE(m_ui->PlayAnimation("Fly", count, 0.0f, true)) << "already playing";
    // Three frames reach 0.75, short of the end. The next five pass it on the first and go on,
    // which would show a second call.
    m_engine.RunFrames(3, FRAME);
    EXPECT_EQ(m_finished, 0);
    m_engine.RunFrames(5, FRAME);
    EXPECT_EQ(m_finished, 1);
    EXPECT_FLOAT_EQ(Position().x, 200.0f);

    m_panel->SetActive(false);
    EXPECT_FALSE(m_ui->PlayAnimation("Fly", count));
    EXPECT_EQ(m_finished, 1);
}

TEST_F(UIAnimatorTest, ARelativeStateMovesFromWhereThePanelStood) {
    m_ui->AddState(UIAnimState{.animationName = "Rise", .isPositionRelative = true});
    m_ui->PlayAnimation("Rise");
    m_engine.RunFrames(4, FRAME);
    EXPECT_FLOAT_EQ(Position().x, 30.0f);
    // The start height 40 plus the clip's last value 10; x has no track in "Rise" and stays at 30.
    EXPECT_FLOAT_EQ(Position().y, 50.0f);

    // Not relative, the same clip puts it at the clip's own heights.
    m_ui->AddState(UIAnimState{.animationName = "Rise"});
    m_ui->PlayAnimation("Rise");
    m_engine.RunFrames(4, FRAME);
    EXPECT_FLOAT_EQ(Position().y, 10.0f);
}

TEST_F(UIAnimatorTest, OverridingTheFirstPositionShowsThePanelWhereItStoodForOneFrame) {
    m_ui->AddState(UIAnimState{.animationName = "Fly", .overrideFirstPosition = true});
    m_ui->PlayAnimation("Fly");
    // This frame takes the clip to 0.25, where x would be 125, but the late update puts back the
    // 30 recorded by PlayAnimation. The next frame is at 0.5, so x is 100 + 0.5 * 100 = 150.
    m_engine.Tick(FRAME);
    EXPECT_FLOAT_EQ(Position().x, 30.0f);
    m_engine.Tick(FRAME);
    EXPECT_FLOAT_EQ(Position().x, 150.0f);
}

TEST_F(UIAnimatorTest, ContinuingOnEnableResumesTheStateWhereItWas) {
    m_ui->AddState("Fly");
    m_ui->SetContinueAnimationOnEnable(true);
    m_ui->PlayAnimation("Fly", [this] { ++m_finished; });
    // Two frames reach 0.5. The eight frames while the panel is inactive must not count, so two
    // more after it returns are just enough to finish.
    m_engine.RunFrames(2, FRAME);
    m_panel->SetActive(false);
    m_engine.RunFrames(8, FRAME);
    m_panel->SetActive(true);
    EXPECT_FLOAT_EQ(Position().x, 150.0f);
    m_engine.RunFrames(2, FRAME);
    EXPECT_EQ(m_finished, 1);

    // Without the flag the state is gone once the panel was away.
    m_ui->SetContinueAnimationOnEnable(false);
    m_ui->PlayAnimation("Fly", [this] { ++m_finished; });
    m_panel->SetActive(false);
    m_panel->SetActive(true);
    m_engine.RunFrames(8, FRAME);
    EXPECT_EQ(m_finished, 1);
    EXPECT_FALSE(m_animator->IsPlaying());
}

TEST_F(UIAnimatorTest, TheEngineAnimatorsDefaultStateBecomesTheActiveOne) {
    m_ui->AddState("Rise");
    // No PlayAnimation call is made: switching the panel off and on starts the default state, and
    // the late update of the next frame adopts it because it is listed.
    m_animator->SetDefaultState("Rise");
    m_panel->SetActive(false);
    m_panel->SetActive(true);
    m_engine.Tick(FRAME);
    EXPECT_EQ(m_ui->GetCurrentAnim(), "Rise");
    EXPECT_TRUE(m_ui->HasAnimationStateWithName("Rise"));
    EXPECT_FALSE(m_ui->HasAnimationStateWithName("Fly"));
}

}  // namespace
}  // namespace QNCore::UI
