/*
 * Runs popups through an engine and its scene to check how they open, close, are counted and
 * answer the back action. The fixture registers three templates and hands Umbrella a CoreUI and a
 * recording audio object; each test then shows popups by resource name, acts on them and steps the
 * engine by fixed frames. Results are read from three logs: the closed callbacks, the UIEvents
 * counts and the sounds played. Tests hold ObjectRefs, which turn false once the popup is
 * destroyed, so they look for that only after a Tick.
 */
#include "ui/popups/PopUpBase.h"

#include "core/events/CoreEvents.h"
#include "core/umbrella/Umbrella.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Animator.h"
#include "platform/ui/SystemBack.h"
#include "ui/animation/UIAnimator.h"
#include "ui/popups/CoreUI.h"
#include "ui/popups/UIEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QNCore::UI {
namespace {

using skid::ObjectRef;

// The back-key answer is a plain field, so a test can change it while the popup is open.
class TestPopup final : public PopUpBase {
public:
    bool allowBack = true;

protected:
    bool AllowHardBackButtonPress() override { return allowBack; }
};

class CountingAudio final : public IAudio {
public:
    void PlaySFX(const std::string& clip, float, bool, bool, std::function<void()>, int channel,
                 float) override {
        // Clip and channel are joined into one string so a test can compare both at once, as in
        // "ButtonNegative@2".
        played.push_back(clip + "@" + std::to_string(channel));
    }
    void PlayMusic(const std::string&, float, bool, bool, std::function<void()>, int, float) override {}
    void PlayOneShotSFX(const std::string&, float, int, float) override {}
    void Stop(int) override {}
    bool SFXEnabled() override { return true; }
    bool MusicEnabled() override { return true; }
    void SetSFXEnabled(bool) override {}
    void SetMusicEnabled(bool) override {}
    bool HasClip(const std::string&) override { return true; }
    std::vector<std::string> played;
};

constexpr const char* PLAIN = "Prefabs/Popups/Plain";
constexpr const char* ANIMATED = "Prefabs/Popups/Animated";
constexpr const char* WITHOUT_POPUP = "Prefabs/Popups/Broken";
constexpr double FRAME = 0.25;  // seconds: the outro's end falls on a frame

// Half a second of growing in, half a second of shrinking out.
void BuildAnimated(skid::GameObject& root) {
    root.AddComponent<TestPopup>();
    auto* animator = root.AddComponent<skid::ui::Animator>();
    auto scale = [](float from, float to) {
        return skid::AnimationCurve::Linear({{0.0f, from}, {0.5f, to}});
    };
    animator->AddState({.name = PopUpBase::ANIM_INTRO,
                        .length = 0.5f,
                        .tracks = {{"", skid::ui::AnimatedProperty::SCALE_X, scale(0.0f, 1.0f)}}});
    // The curve is linear, so one 0.25 s frame into the outro the scale is halfway from 1 to 0, at
    // 0.5.
    animator->AddState({.name = PopUpBase::ANIM_OUTRO,
                        .length = 0.5f,
                        .tracks = {{"", skid::ui::AnimatedProperty::SCALE_X, scale(1.0f, 0.0f)}}});
    // A new copy starts in the intro, whose first key is 0, so the popup has no width until a
    // frame has run.
    animator->SetDefaultState(PopUpBase::ANIM_INTRO);
    auto* uiAnimator = root.AddComponent<UIAnimator>();
    uiAnimator->AddState(PopUpBase::ANIM_INTRO);
    uiAnimator->AddState(PopUpBase::ANIM_OUTRO);
}

// Shared setup for the popup tests. Connections are kept as members so the two subscriptions last
// as long as the test.
class PopupTest : public ::testing::Test {
protected:
    PopupTest() : m_coreUI(m_engine.GetScene(), CoreUIInterface{}) {
        Umbrella::Instance().InitialiseCoreUmbrella({.coreUI = &m_coreUI});
        Umbrella::Instance().InitialiseAudioUmbrella(&m_audio);
        m_engine.GetResources().RegisterTemplate(
            PLAIN, [](skid::GameObject& root) { root.AddComponent<TestPopup>(); });
        m_engine.GetResources().RegisterTemplate(ANIMATED, BuildAnimated);
        m_engine.GetResources().RegisterTemplate(WITHOUT_POPUP, [](skid::GameObject&) {});
        // Both events write to the same list, so the tests check their order as well as their
        // counts.
        m_shown = UIEvents::PopUpShown.Subscribe(
            [this](int count) { m_counts.push_back("shown " + std::to_string(count)); });
        m_closed = UIEvents::PopUpClosed.Subscribe(
            [this](int count) { m_counts.push_back("closed " + std::to_string(count)); });
    }
    // The destructor body runs before the members are destroyed, so Umbrella is cleared while the
    // CoreUI and audio objects it was given still exist.
    ~PopupTest() override { Umbrella::Instance().Clear(); }

    // The name is captured by value because the callback runs long after this call has returned.
    std::function<void()> Closed(const std::string& name) {
        return [this, name] { m_closedCalls.push_back(name); };
    }

    // Must stay above m_coreUI: members are built in declaration order, and m_coreUI takes the
    // engine's scene in its constructor.
    skid::Engine m_engine;
    CoreUI m_coreUI;
    CountingAudio m_audio;
    skid::Connection m_shown, m_closed;
    std::vector<std::string> m_counts;
    std::vector<std::string> m_closedCalls;
};

TEST_F(PopupTest, APopupGoesOnTopOfThePopupCanvasAndWithoutAnOutroClosesInTheSameFrame) {
    skid::GameObject* canvas = m_coreUI.GetCanvas();
    // This object takes sibling index 0, so index 1 below shows that the popup was added after it.
    m_engine.GetScene().CreateGameObject("GameScreen", &canvas->GetTransform());
    ObjectRef<TestPopup> popup = PopUpBase::ShowPopup<TestPopup>(PLAIN, Closed("plain"));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetTransform().GetParent(), &canvas->GetTransform());
    EXPECT_EQ(popup->GetTransform().GetSiblingIndex(), 1) << "drawn last, over what was there";
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 1);
    EXPECT_TRUE(PopUpBase::IsTherePopupActive());

    // With no outro to wait for, the callback and the sound are expected before any frame runs;
    // only the object itself needs the Tick to go.
    popup->Close();
    EXPECT_EQ(m_closedCalls, (std::vector<std::string>{"plain"})) << "at once, before it goes";
    EXPECT_EQ(m_audio.played, (std::vector<std::string>{"ButtonNegative@2"}));
    m_engine.Tick(FRAME);
    EXPECT_FALSE(popup);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(m_counts, (std::vector<std::string>{"shown 1", "closed 0"}));
}

TEST_F(PopupTest, AnAnimatedPopupPlaysItsIntroAndGoesOnlyOnceItsOutroHasEnded) {
    ObjectRef<TestPopup> popup = PopUpBase::ShowPopup<TestPopup>(ANIMATED, Closed("animated"));
    ASSERT_TRUE(popup);
    auto scaleX = [&] { return popup->GetTransform().GetLocalScale().x; };
    EXPECT_FLOAT_EQ(scaleX(), 0.0f);
    // Two frames of 0.25 s make up the intro's 0.5 s exactly.
    m_engine.RunFrames(2, FRAME);
    EXPECT_FLOAT_EQ(scaleX(), 1.0f) << "the intro has played";

    popup->Close();
    // The second call comes while the outro is pending. It must neither restart the outro nor add
    // a second callback or sound.
    popup->Close();
    m_engine.Tick(FRAME);
    EXPECT_FLOAT_EQ(scaleX(), 0.5f);
    EXPECT_TRUE(m_closedCalls.empty()) << "still shrinking";
    m_engine.Tick(FRAME);
    EXPECT_EQ(m_closedCalls, (std::vector<std::string>{"animated"})) << "closing twice closes once";
    EXPECT_EQ(m_audio.played.size(), 1u);
    EXPECT_FALSE(popup);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
}

TEST_F(PopupTest, AnOutroThatCannotStartClosesThePopupAtOnce) {
    ObjectRef<TestPopup> popup = PopUpBase::ShowPopup<TestPopup>(ANIMATED, Closed("stuck"));
    // A disabled animator cannot start the outro. The popup then has to close directly, or it
    // would wait for an ending that cannot come.
    popup->GetComponent<skid::ui::Animator>()->SetEnabled(false);
    // Made before Close so that the warning falls inside the capture.
    skid::LogCapture log;
    popup->Close();
    EXPECT_EQ(m_closedCalls, (std::vector<std::string>{"stuck"}));
    EXPECT_TRUE(log.Contains("outro could not start"));
    m_engine.Tick(FRAME);
    EXPECT_FALSE(popup);
}

TEST_F(PopupTest, ACopyWithoutThePopupComponentIsNeitherReturnedNorCounted) {
    // Two different failures: here the template exists but its copy lacks the component, while the
    // next name has no template at all. Both give null and raise no event.
    EXPECT_EQ(PopUpBase::ShowPopup<TestPopup>(WITHOUT_POPUP, Closed("broken")), nullptr);
    EXPECT_EQ(PopUpBase::ShowPopup<TestPopup>("Prefabs/Popups/Missing"), nullptr);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_TRUE(m_counts.empty());
    // The one child is the copy made from WITHOUT_POPUP; the missing template adds nothing.
    EXPECT_EQ(m_coreUI.GetCanvas()->GetTransform().ChildCount(), 1u) << "the copy stays where it was put";
}

TEST_F(PopupTest, TheBackActionClosesTheOnlyPopupButNoneOfSeveral) {
    ObjectRef<TestPopup> first = PopUpBase::ShowPopup<TestPopup>(PLAIN, Closed("first"));
    ObjectRef<TestPopup> second = PopUpBase::ShowPopup<TestPopup>(PLAIN, Closed("second"));
    // With two popups open the action closes neither, even after a frame has passed.
    skid::ui::SystemBack::Raise();
    m_engine.Tick(FRAME);
    EXPECT_TRUE(m_closedCalls.empty()) << "two popups: which one would be meant?";

    second->Close();
    // Lets the second popup go, so the first is the only one left and allowBack alone decides what
    // the next back action does.
    m_engine.Tick(FRAME);
    first->allowBack = false;
    skid::ui::SystemBack::Raise();
    // The single entry comes from the explicit Close above, not from the back action.
    EXPECT_EQ(m_closedCalls, (std::vector<std::string>{"second"})) << "this popup keeps the back action off";

    first->allowBack = true;
    skid::ui::SystemBack::Raise();
    EXPECT_EQ(m_closedCalls, (std::vector<std::string>{"second", "first"}));
    m_engine.Tick(FRAME);
    EXPECT_EQ(PopUpBase::NumPopupsActive(), 0);
    EXPECT_EQ(Events::CoreEvents::SystemBackPressed.SubscriberCount(), 0u)
        << "a closed popup stops listening";
}

}  // namespace
}  // namespace QNCore::UI
